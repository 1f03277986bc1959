import type { ReactNode } from "react";
import { TabHeader } from "../common";
import { platformTexts } from "../platformText";

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="border-t border-vl-border py-4">
      <h2 className="text-[13.5px] font-semibold text-vl-ink">{title}</h2>
      <div className="mt-1.5 space-y-2 text-[12.5px] leading-relaxed text-vl-muted">{children}</div>
    </section>
  );
}

export function TermsTab() {
  const text = platformTexts();
  const b = (t: string) => <b className="font-semibold text-vl-ink">{t}</b>;
  return (
    <div>
      <TabHeader title="Application Terms & Privacy" line="Clear, plain-English terms governing Vorlane by Pellmoor Studios." />
      <div className="mt-4">
        <Section title="1. Free Software & Open Components">
          <p>
            Vorlane is provided free of charge by {b("Pellmoor Studios")} for personal and commercial use. Its offline word engine is built on Princeton
            WordNet 3.1 and permissively licensed open-source packages (MIT, Apache-2.0, BSD).
          </p>
        </Section>
        <Section title="2. 100% Local-First Privacy (Zero Telemetry)">
          <p>
            Your look-ups, stowed words, glossary, look-up history and paused apps stay on your computer. We collect no analytics, crash reports or tracking
            identifiers, and we never see what you select or type.
          </p>
        </Section>
        <Section title="3. API Key Security & Write-Only Storage">
          <p>
            Optional API keys (Gemini, OpenAI, Groq) are encrypted at rest with {b(text.termsKeyMechanism)}, {text.termsKeyBinding}, and are {b("write-only")}:
            they are never shown again and never handed to the web page.
          </p>
          <p>{text.termsKeyWarning}</p>
        </Section>
        <Section title="4. Third-Party AI Providers & Billing Responsibility">
          <p>
            Only when you press {b("“Explain in context”")} or {b("“Rewrite with AI”")} is the selected word or phrase sent over HTTPS straight to the provider
            you configured (Google, OpenAI, Groq or your local Ollama). We never relay, log or store your prompts. You are responsible for your provider's
            terms and charges.
          </p>
        </Section>
        <Section title="5. Optional Local Ollama Downloads">
          <p>
            The one-click installer fetches {text.termsOllamaSource} directly from the Ollama project (<span className="font-mono-ipa">{text.termsOllamaHost}</span>)
            and pulls open-weight models to your local storage. Ollama and each model are covered by their own licences.
          </p>
        </Section>
        <Section title="6. Disclaimer of Warranty">
          <p>
            The software is provided “as is”, without warranty of any kind. Pellmoor Studios is not liable for indirect, incidental or consequential damages
            arising from its use, from AI output, or from clipboard and text-swap actions in other applications.
          </p>
        </Section>
      </div>
    </div>
  );
}
