import { WordMark } from "../../frame/Marks";
import type { Dashboard } from "../DashboardView";
import { SUPPORT_EMAIL, WEBSITE_HOST } from "../frame";
import { APP_VERSION } from "./WhatsNewTab";

function Row({ title, line, children }: { title: string; line: string; children?: React.ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-6 border-t border-vl-border py-3.5">
      <div>
        <p className="text-[13.5px] font-medium text-vl-ink">{title}</p>
        <p className="mt-0.5 text-[12px] text-vl-muted">{line}</p>
      </div>
      <div className="shrink-0 text-[12.5px] text-vl-ink">{children}</div>
    </div>
  );
}

export function AboutTab({ d }: { d: Dashboard }) {
  const link = "font-mono-ipa text-[12px] text-vl-accent underline-offset-2 hover:underline";
  return (
    <div>
      <div className="flex items-start justify-between gap-6 pb-5">
        <div>
          <WordMark className="h-[34px] w-auto" />
          <p className="mt-2.5 max-w-md text-[12.5px] text-vl-muted">
            Ultra-lightweight, local-first system-tray dictionary, synonym swapper &amp; context meaning utility.
          </p>
        </div>
        <span className="font-mono-ipa rounded border border-vl-border bg-vl-bg px-2 py-0.5 text-[11px] text-vl-ink">v{APP_VERSION}</span>
      </div>
      <Row title="Created By" line="Designed and engineered with precision.">
        <span className="font-semibold">Pellmoor Studios</span>
      </Row>
      <Row title="Website" line="Official product home and documentation.">
        <button type="button" onClick={() => d.openExternal(`https://${WEBSITE_HOST}`)} className={link}>
          {WEBSITE_HOST}
        </button>
      </Row>
      <Row title="Support" line="Feedback, bug reports, or assistance.">
        <button type="button" onClick={() => d.openExternal(`mailto:${SUPPORT_EMAIL}`)} className={link}>
          {SUPPORT_EMAIL}
        </button>
      </Row>
      <Row title="Offline Lexicon Engine" line="Embedded SQLite + Princeton WordNet 3.1 + 50k Frequency Rankings.">
        {d.lexiconStats ? `${d.lexiconStats.word_count.toLocaleString()} words` : "Local SQLite"}
      </Row>
      <Row
        title="Licensing & Privacy"
        line="100% local-first with zero background telemetry. Commercial-safe MIT / Apache-2.0 / Princeton WordNet build."
      />
      <p className="border-t border-vl-border pt-4 text-[11px] text-vl-muted">
        © {new Date().getFullYear()} Pellmoor Studios. Vorlane works entirely on this computer unless you ask it to use an AI provider.
      </p>
    </div>
  );
}
