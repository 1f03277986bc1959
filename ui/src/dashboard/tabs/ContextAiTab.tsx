import type { FormEvent, ReactNode } from "react";
import {
  Check,
  ChevronDown,
  ChevronRight,
  Download,
  ExternalLink,
  LoaderCircle,
  Lock,
  Play,
  RefreshCw,
  ShieldCheck,
  Trash2,
  X,
} from "lucide-react";
import { commands, type AppSettings } from "../../bridge";
import { TabHeader, buttonAccent, buttonOutline, inputClass, labelClass } from "../common";
import { LOCAL_OLLAMA, type Dashboard } from "../DashboardView";
import { platformTexts } from "../platformText";

type Tone = "free" | "freemium" | "paid";

export const AI_PROVIDER_CARDS: {
  id: string;
  title: string;
  price: string;
  tone: Tone;
  size: string;
  description: string;
  model: string;
  endpoint: string | null;
}[] = [
  { id: "offline", title: "Offline Only", price: "Free", tone: "free", size: "0 MB", description: "Instant local dictionary & synonyms. No AI downloads or accounts.", model: "", endpoint: null },
  { id: "ollama", title: "Local Ollama (Private)", price: "100% Free", tone: "free", size: "~1.8 GB total", description: "Runs privately on your PC. Zero API keys; works offline after setup.", model: "llama3.2:1b", endpoint: LOCAL_OLLAMA },
  { id: "gemini", title: "Google Gemini", price: "Free Tier", tone: "freemium", size: "No download", description: "Fast cloud context via Google AI Studio (generous free tier).", model: "gemini-2.5-flash", endpoint: null },
  { id: "groq", title: "Groq Cloud", price: "Free Tier", tone: "freemium", size: "No download", description: "Ultra-fast Llama models with a generous free developer tier.", model: "llama-3.1-8b-instant", endpoint: "https://api.groq.com/openai/v1" },
  { id: "openai", title: "OpenAI (ChatGPT)", price: "Paid API", tone: "paid", size: "No download", description: "GPT-4o mini via your OpenAI API account (pay-as-you-go).", model: "gpt-4o-mini", endpoint: "https://api.openai.com/v1" },
  { id: "grok", title: "xAI Grok", price: "Paid API", tone: "paid", size: "No download", description: "Grok models via your xAI Console API account (pay-as-you-go).", model: "grok-2-latest", endpoint: "https://api.x.ai/v1" },
];

export const RECOMMENDED_OLLAMA_MODELS = [
  { id: "llama3.2:1b", size: "~1.3 GB", label: "llama3.2:1b — Fastest (~1.3 GB, great for 8 GB RAM)" },
  { id: "qwen2.5:1.5b", size: "~1.0 GB", label: "qwen2.5:1.5b — Best for Hindi / Odia / Multilingual (~1.0 GB)" },
  { id: "llama3.2", size: "~2.0 GB", label: "llama3.2 — Balanced Quality (~2.0 GB)" },
  { id: "gemma3:4b", size: "~3.3 GB", label: "gemma3:4b — High Quality (~3.3 GB)" },
];

const SECONDARY_LANGUAGES: [string, string][] = [
  ["None", "Off"],
  ["Hindi", "Hindi (हिन्दी)"],
  ["Odia", "Odia (ଓଡ଼ିଆ)"],
  ["Bengali", "Bengali (বাংলা)"],
  ["Tamil", "Tamil (தமிழ்)"],
  ["Telugu", "Telugu (తెలుగు)"],
  ["Marathi", "Marathi (मराठी)"],
  ["Spanish", "Spanish"],
  ["French", "French"],
  ["German", "German"],
];

const KEY_PROVIDERS = new Set(["gemini", "groq", "openai", "grok"]);
const KEY_SAVED_MS = 2500;
const KEY_DELETED_MS = 2000;

const TONE_CLASS: Record<Tone, string> = {
  free: "bg-emerald-500/10 text-emerald-700 dark:text-emerald-300",
  freemium: "bg-sky-500/10 text-sky-700 dark:text-sky-300",
  paid: "bg-amber-500/15 text-amber-700 dark:text-amber-300",
};

interface KeyGuide {
  title: string;
  portal: string;
  link: string;
  prefix: string;
  placeholder: string;
  step1: ReactNode;
  step2: ReactNode;
}

function keyGuide(provider: string, link: (text: string) => ReactNode): KeyGuide {
  const mono = (t: string) => <span className="font-mono-ipa">{t}…</span>;
  switch (provider) {
    case "gemini":
      return {
        title: "How to get a free Google Gemini API Key",
        portal: "https://aistudio.google.com/app/apikey",
        link: "Google AI Studio",
        prefix: "AIza",
        placeholder: "Paste Gemini key",
        step1: <>Open {link("Google AI Studio")} and sign in with your Google account.</>,
        step2: <>Click <b>Create API key</b> (Gemini Flash includes a generous free tier).</>,
      };
    case "groq":
      return {
        title: "How to get a free Groq Cloud API Key",
        portal: "https://console.groq.com/keys",
        link: "Groq Console",
        prefix: "gsk_",
        placeholder: "Paste Groq key",
        step1: <>Open {link("Groq Console")} and sign in (includes a fast free developer tier).</>,
        step2: <>Click <b>Create API Key</b> and copy it (starts with {mono("gsk_")}).</>,
      };
    case "grok":
      return {
        title: "How to get an xAI Grok API Key",
        portal: "https://console.x.ai",
        link: "xAI Console",
        prefix: "xai-",
        placeholder: "Paste xAI Grok key",
        step1: <>Open {link("xAI Console")} and go to <b>API Keys</b>.</>,
        step2: <>Click <b>Create API Key</b> (starts with {mono("xai-")}).</>,
      };
    default:
      return {
        title: "How to get an OpenAI API Key",
        portal: "https://platform.openai.com/api-keys",
        link: "OpenAI API Keys",
        prefix: "sk-",
        placeholder: "Paste OpenAI key",
        step1: <>Open {link("OpenAI API Keys")} and sign in to your OpenAI platform account.</>,
        step2: <>Click <b>Create new secret key</b> and copy it (starts with {mono("sk-")}).</>,
      };
  }
}

export function modelInstalled(installed: string[], model: string): boolean {
  return installed.some((m) => m === model || m.startsWith(`${model}:`));
}

export function ContextAiTab({ d }: { d: Dashboard }) {
  const s = d.settings;
  const provider = s.ai_provider;
  const endpoint = s.ai_endpoint.trim() === "" ? LOCAL_OLLAMA : s.ai_endpoint;
  const text = platformTexts();

  const refreshOllamaStatus = () => {
    commands.checkOllamaStatus(endpoint).then(d.setOllamaStatus, () => {});
  };

  const chooseProvider = (card: (typeof AI_PROVIDER_CARDS)[number]) => {
    const installed = d.ollamaStatus?.installed_models ?? [];
    const model = card.id === "ollama" && installed.length > 0 ? installed[0] : card.model !== "" ? card.model : s.ai_model;
    d.persistSettings({ ...s, ai_provider: card.id, ai_model: model, ai_endpoint: card.endpoint ?? s.ai_endpoint });
  };

  return (
    <div>
      <TabHeader
        title="Context AI & Language"
        line="Core lookups are always 100% offline. Optionally configure BYOK or local Ollama for on-demand sentence explanations."
      />
      <section className="mt-5">
        <p className="text-[13.5px] font-medium text-vl-ink">Context Engine Provider</p>
        <p className="mt-0.5 text-[12px] text-vl-muted">Only called when you explicitly click “Explain in context →” or “Rewrite with AI”.</p>
        <div className="mt-3 grid grid-cols-2 gap-2.5">
          {AI_PROVIDER_CARDS.map((card) => {
            const current = card.id === provider;
            return (
              <button
                key={card.id}
                type="button"
                aria-pressed={current}
                onClick={() => chooseProvider(card)}
                className={`rounded-lg border p-3 text-left ${current ? "border-vl-accent bg-vl-hover" : "border-vl-border hover:bg-vl-hover"}`}
              >
                <div className="flex items-center gap-1.5">
                  <span className="text-[13px] font-semibold text-vl-ink">{card.title}</span>
                  {current && <Check size={14} className="text-vl-accent" />}
                </div>
                <div className="mt-1.5 flex gap-1.5">
                  <span className={`rounded px-1.5 py-px text-[10px] font-semibold ${TONE_CLASS[card.tone]}`}>{card.price}</span>
                  <span className="font-mono-ipa rounded border border-vl-border px-1.5 py-px text-[10px] text-vl-muted">{card.size}</span>
                </div>
                <p className="mt-1.5 text-[11.5px] leading-snug text-vl-muted">{card.description}</p>
              </button>
            );
          })}
        </div>
      </section>

      {provider === "ollama" && (
        <section className="mt-5 border-t border-vl-border pt-5">
          <OllamaSetupPanel d={d} endpoint={endpoint} refresh={refreshOllamaStatus} />
        </section>
      )}

      {KEY_PROVIDERS.has(provider) && (
        <section className="mt-5 space-y-4 border-t border-vl-border pt-5">
          <KeyGuideBox provider={provider} openExternal={d.openExternal} />
          <ApiKeyVaultBox d={d} provider={provider} text={text} />
        </section>
      )}

      {provider !== "offline" && (
        <>
          <section className="mt-5 flex items-center justify-between gap-6 border-t border-vl-border pt-5">
            <div>
              <p className="text-[13.5px] font-medium text-vl-ink">Secondary Language Gloss</p>
              <p className="mt-0.5 text-[12px] text-vl-muted">Optionally show a natural meaning in your regional language.</p>
            </div>
            <select
              value={s.secondary_language}
              aria-label="Secondary Language Gloss"
              onChange={(e) => d.persistSettings({ ...s, secondary_language: e.target.value })}
              className={`${inputClass} !w-48`}
            >
              {SECONDARY_LANGUAGES.map(([value, label]) => (
                <option key={value} value={value}>
                  {label}
                </option>
              ))}
            </select>
          </section>
          <AdvancedSection d={d} />
        </>
      )}
    </div>
  );
}

function KeyGuideBox({ provider, openExternal }: { provider: string; openExternal: (url: string) => void }) {
  let portal = "";
  const link = (t: string) => (
    <button type="button" onClick={() => openExternal(portal)} className="font-medium text-vl-accent underline underline-offset-2">
      {t}
    </button>
  );
  const guide = keyGuide(provider, link);
  portal = guide.portal;
  const step3 =
    provider === "gemini" ? (
      <>
        Copy the key (starts with <span className="font-mono-ipa">{guide.prefix}…</span>) and click <b>Lock &amp; Save Key</b> below.
      </>
    ) : (
      <>
        Paste it below and click <b>Lock &amp; Save Key</b>.
      </>
    );
  return (
    <div className="rounded-lg bg-vl-hover p-3.5">
      <div className="flex items-center justify-between gap-3">
        <p className="text-[13px] font-semibold text-vl-ink">{guide.title}</p>
        <button type="button" onClick={() => openExternal(guide.portal)} className={`${buttonOutline} !py-1 !text-[11.5px]`}>
          <ExternalLink size={12} />
          Open Portal
        </button>
      </div>
      <ol className="mt-2 space-y-1 text-[12px] text-vl-ink">
        {[guide.step1, guide.step2, step3].map((step, i) => (
          <li key={i} className="flex gap-2">
            <span className="font-mono-ipa flex h-4 w-4 shrink-0 items-center justify-center rounded-full bg-vl-accent text-[9.5px] text-vl-accent-fg">{i + 1}</span>
            <span>{step}</span>
          </li>
        ))}
      </ol>
    </div>
  );
}

function ApiKeyVaultBox({ d, provider, text }: { d: Dashboard; provider: string; text: ReturnType<typeof platformTexts> }) {
  const guide = keyGuide(provider, (t) => t);
  const stored = d.settings.has_ai_api_key && !d.replacingKey;

  const submitApiKey = (e?: FormEvent) => {
    e?.preventDefault();
    const key = d.apiKeyInput.trim();
    if (key === "") return;
    commands.setAiApiKey(key).then(
      () => {
        d.setApiKeyInput("");
        d.setReplacingKey(false);
        d.setSettings((cur) => ({ ...cur, ai_api_key: "", has_ai_api_key: true }));
        d.showKeyVaultMessage(text.keySaved, KEY_SAVED_MS);
      },
      (error) => d.showKeyVaultMessage(`Error: ${error}`),
    );
  };

  const clearStoredApiKey = () => {
    commands.clearAiApiKey().then(
      () => {
        d.setApiKeyInput("");
        d.setReplacingKey(false);
        d.setSettings((cur) => ({ ...cur, ai_api_key: "", has_ai_api_key: false }));
        d.showKeyVaultMessage("Stored API key deleted permanently.", KEY_DELETED_MS);
      },
      // The key is still stored: say why, and keep showing it as stored.
      (error) => d.showKeyVaultMessage(`Error: ${error}`),
    );
  };

  return (
    <div className="rounded-lg border border-vl-border p-3.5">
      <div className="flex items-center justify-between">
        <p className="flex items-center gap-1.5 text-[13px] font-semibold text-vl-ink">
          <Lock size={14} />
          Encrypted API Key Vault
        </p>
        <span className="font-mono-ipa text-[10px] text-vl-muted">{text.keyVaultBadge}</span>
      </div>
      {stored ? (
        <div className="mt-3 flex items-center gap-3 rounded-md bg-emerald-500/10 p-3">
          <ShieldCheck size={18} className="shrink-0 text-emerald-600 dark:text-emerald-400" />
          <div className="min-w-0 flex-1">
            <p className="text-[12.5px] font-medium text-vl-ink">API Key Encrypted &amp; Stored Securely</p>
            <p className="text-[11.5px] text-vl-muted">Hidden permanently — cannot be viewed or exported for your security.</p>
          </div>
          <button type="button" onClick={() => d.setReplacingKey(true)} className={`${buttonOutline} !py-1`}>
            Replace
          </button>
          <button type="button" onClick={clearStoredApiKey} className={`${buttonOutline} !py-1 hover:!text-red-600`}>
            Delete
          </button>
        </div>
      ) : (
        <form onSubmit={submitApiKey} className="mt-3">
          <div className="flex gap-2">
            <input
              type="password"
              autoComplete="off"
              spellCheck={false}
              value={d.apiKeyInput}
              onChange={(e) => d.setApiKeyInput(e.target.value)}
              placeholder={`${guide.placeholder} (${guide.prefix}…)`}
              className={`${inputClass} font-mono-ipa`}
            />
            <button type="submit" disabled={d.apiKeyInput.trim() === ""} className={`${buttonAccent} shrink-0`}>
              <Lock size={13} />
              Lock &amp; Save Key
            </button>
            {d.replacingKey && (
              <button
                type="button"
                onClick={() => {
                  d.setReplacingKey(false);
                  d.setApiKeyInput("");
                }}
                className={`${buttonOutline} shrink-0`}
              >
                Cancel
              </button>
            )}
          </div>
          <p className="mt-2 text-[11.5px] text-vl-muted">{text.keyVaultNote}</p>
        </form>
      )}
      {d.keyVaultMessage && <p role="status" className="mt-2 text-[12px] font-medium text-vl-ink">{d.keyVaultMessage}</p>}
    </div>
  );
}

function OllamaSetupPanel({ d, endpoint, refresh }: { d: Dashboard; endpoint: string; refresh: () => void }) {
  const status = d.ollamaStatus;
  const model = d.settings.ai_model;
  const busy = d.ollamaBusy;
  const progress = d.ollamaProgress;

  const run = async (call: () => Promise<unknown>, onError: (error: string) => void) => {
    d.setOllamaBusy(true);
    d.setOllamaError(null);
    try {
      await call();
    } catch (error) {
      onError(String(error));
    } finally {
      d.setOllamaBusy(false);
    }
  };
  const showError = (error: string) => d.setOllamaError(error);

  const runOllamaInstall = () =>
    run(async () => {
      d.setOllamaProgress({ stage: "downloading_ollama", percent: 0, detail: "Starting Ollama download…" });
      d.setOllamaStatus(await commands.installOllama(endpoint));
    }, showError);
  const runOllamaStart = () => run(async () => d.setOllamaStatus(await commands.startOllama(endpoint)), showError);
  const runModelPull = (name?: string) => {
    const chosen = (name || model || "llama3.2:1b").trim();
    return run(
      async () => {
        d.setOllamaProgress({ stage: "pulling_model", percent: 0, detail: `Starting download of ${chosen}…` });
        d.setOllamaStatus(await commands.pullOllamaModel(endpoint, chosen));
      },
      (error) => {
        if (!error.toLowerCase().includes("cancelled")) d.setOllamaError(error);
      },
    );
  };
  const runModelDelete = (name: string) =>
    run(async () => {
      d.setOllamaProgress(null);
      d.setOllamaStatus(await commands.deleteOllamaModel(endpoint, name));
    }, showError);
  const requestOllamaCancel = () => {
    commands.cancelOllamaTask().catch(() => {});
  };

  const installed = status?.installed ?? false;
  const running = status?.running ?? false;
  const models = status?.installed_models ?? [];
  const dot = running ? "bg-emerald-500" : installed ? "bg-amber-500" : "bg-zinc-400";
  const statusText = running ? `Running · ${models.length} model(s)` : installed ? "Installed (Stopped)" : "Not Installed";
  const recommended = RECOMMENDED_OLLAMA_MODELS.find((m) => m.id === model);
  const pullLabel = modelInstalled(models, model) ? `Re-verify ${model}` : `Download ${model} (${recommended?.size ?? "varies"})`;
  const progressShown = progress !== null && (busy || progress.stage === "done" || progress.stage === "cancelled");
  const spinner = <LoaderCircle size={14} className="animate-spin" />;

  return (
    <div>
      <div className="flex items-start justify-between gap-4">
        <div>
          <p className="flex items-center gap-2 text-[13.5px] font-medium text-vl-ink">
            Local Ollama Runtime
            <span className={`h-2 w-2 rounded-full ${dot}`} />
            <span className="font-mono-ipa text-[11px] font-normal text-vl-muted">{statusText}</span>
          </p>
          <p className="mt-0.5 text-[12px] text-vl-muted">Runs 100% locally on your PC — free forever, zero API keys, zero data sent to the cloud.</p>
        </div>
        <button type="button" title="Re-check Ollama status" aria-label="Re-check Ollama status" disabled={busy} onClick={refresh} className={`${buttonOutline} !px-2.5`}>
          <RefreshCw size={14} className={busy ? "animate-spin" : ""} />
        </button>
      </div>
      <div className="mt-3 flex flex-wrap gap-2">
        {installed && !running && (
          <button type="button" disabled={busy} onClick={() => void runOllamaStart()} className={buttonAccent}>
            <Play size={13} />
            Start Ollama Service
          </button>
        )}
        {!installed && (
          <button type="button" disabled={busy} onClick={() => void runOllamaInstall()} className={buttonAccent}>
            {busy ? spinner : <Download size={13} />}
            Download &amp; Install Ollama (~750 MB)
          </button>
        )}
        {installed && (
          <button type="button" disabled={busy} onClick={() => void runModelPull(model)} className={buttonOutline}>
            {busy ? spinner : <Download size={13} />}
            {pullLabel}
          </button>
        )}
        {busy && (
          <button type="button" onClick={requestOllamaCancel} className="inline-flex items-center gap-1.5 rounded-md border border-red-500/60 px-3 py-1.5 text-[12.5px] font-medium text-red-600 hover:bg-red-500/10 dark:text-red-400">
            <X size={13} />
            Cancel
          </button>
        )}
      </div>
      {progressShown && progress && (
        <div className="mt-3 rounded-md border border-vl-border p-2.5">
          <div className="flex items-center justify-between gap-3 text-[11.5px]">
            <span className="truncate text-vl-ink">{progress.detail}</span>
            {progress.percent !== null && <span className="font-mono-ipa shrink-0 text-vl-muted">{Math.round(progress.percent)}%</span>}
          </div>
          {progress.stage !== "cancelled" && (
            <div className="mt-2 h-1.5 overflow-hidden rounded-full bg-vl-hover">
              <div
                data-testid="ollama-progress-bar"
                className="h-full rounded-full bg-vl-accent transition-[width] duration-200"
                style={{ width: `${progress.percent ?? 45}%` }}
              />
            </div>
          )}
        </div>
      )}
      {d.ollamaError && <p className="mt-2 text-[12px] text-red-600 dark:text-red-400">{d.ollamaError}</p>}
      {models.length > 0 && (
        <div className="mt-4">
          <p className="text-[12.5px] font-medium text-vl-ink">Downloaded Models on this PC</p>
          <ul className="mt-1.5 divide-y divide-vl-border rounded-md border border-vl-border">
            {models.map((name) => (
              <li key={name} className="flex items-center justify-between gap-3 px-3 py-2">
                <span className="flex items-center gap-2">
                  <button type="button" onClick={() => d.persistSettings({ ...d.settings, ai_model: name })} className="font-mono-ipa text-[12px] text-vl-ink hover:underline">
                    {name}
                  </button>
                  {(name === model || name === `${model}:latest`) && (
                    <span className="rounded bg-vl-accent px-1.5 py-px text-[9.5px] font-semibold text-vl-accent-fg">Active</span>
                  )}
                </span>
                <button
                  type="button"
                  disabled={busy}
                  title={`Delete ${name} completely from this PC`}
                  onClick={() => void runModelDelete(name)}
                  className="inline-flex items-center gap-1 text-[11.5px] text-vl-muted enabled:hover:text-red-600 disabled:opacity-40"
                >
                  <Trash2 size={12} />
                  Remove
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
      <div className="mt-4">
        <p className={labelClass}>Recommended Offline Models</p>
        <select
          value={recommended ? model : "__custom__"}
          aria-label="Recommended Offline Models"
          onChange={(e) => {
            if (e.target.value !== "__custom__") d.persistSettings({ ...d.settings, ai_model: e.target.value });
          }}
          className={`${inputClass} mt-1.5`}
        >
          {RECOMMENDED_OLLAMA_MODELS.map((m) => (
            <option key={m.id} value={m.id}>
              {m.label}
            </option>
          ))}
          <option value="__custom__">Custom model name (enter below)</option>
        </select>
      </div>
    </div>
  );
}

function AdvancedSection({ d }: { d: Dashboard }) {
  const s = d.settings;
  const provider = s.ai_provider;
  const edit = (key: keyof Pick<AppSettings, "ai_endpoint" | "ai_model">) => (e: { target: { value: string } }) =>
    d.setSettings((cur) => ({ ...cur, [key]: e.target.value }));
  const save = () => d.persistSettings(d.settings);
  const showEndpoint = ["ollama", "openai", "groq", "grok"].includes(provider);
  return (
    <section className="mt-5 border-t border-vl-border pt-4">
      <button type="button" onClick={() => d.setAdvancedOpen(!d.advancedOpen)} className="flex items-center gap-1.5 text-[12.5px] font-medium text-vl-muted hover:text-vl-ink">
        {d.advancedOpen ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
        Advanced settings (Endpoint URL &amp; custom model — auto-configured)
      </button>
      {d.advancedOpen && (
        <div className="mt-3 space-y-4 border-t border-vl-border pt-4">
          {showEndpoint && (
            <label className="block">
              <span className="text-[12.5px] font-medium text-vl-ink">Endpoint URL</span>
              <span className="mt-0.5 block text-[11.5px] text-vl-muted">
                {provider === "ollama"
                  ? "The local address where Ollama runs on your PC. Most users never need to change this."
                  : "Auto-configured for the selected provider. Only edit if you use a custom proxy or gateway."}
              </span>
              <input value={s.ai_endpoint} onChange={edit("ai_endpoint")} onBlur={save} spellCheck={false} className={`${inputClass} font-mono-ipa mt-1.5`} />
            </label>
          )}
          <label className="block">
            <span className="text-[12.5px] font-medium text-vl-ink">Model Name</span>
            <span className="mt-0.5 block text-[11.5px] text-vl-muted">
              Automatically pre-filled with the fastest recommended model. Change only if you want a specific model ID.
            </span>
            <input value={s.ai_model} onChange={edit("ai_model")} onBlur={save} spellCheck={false} className={`${inputClass} font-mono-ipa mt-1.5`} />
          </label>
        </div>
      )}
    </section>
  );
}
