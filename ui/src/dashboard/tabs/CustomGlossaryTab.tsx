import { Plus } from "lucide-react";
import type { FormEvent } from "react";
import { commands } from "../../bridge";
import { TabHeader, buttonAccent, inputClass, removeButton } from "../common";
import { EMPTY_GLOSSARY_FORM, type Dashboard } from "../DashboardView";

export function splitAlternates(text: string): string[] {
  return text
    .split(",")
    .map((s) => s.trim())
    .filter((s) => s !== "");
}

export function CustomGlossaryTab({ d }: { d: Dashboard }) {
  const form = d.glossaryForm;
  const set = (field: keyof typeof form) => (e: { target: { value: string } }) => d.setGlossaryForm({ ...form, [field]: e.target.value });

  const submit = (e: FormEvent) => {
    e.preventDefault();
    const word = form.word.trim();
    const definition = form.definition.trim();
    if (word === "" || definition === "") return;
    commands
      .upsertCustomWord(word, form.pos, definition, splitAlternates(form.synonyms))
      .catch(() => {})
      .then(() => {
        d.setGlossaryForm(EMPTY_GLOSSARY_FORM);
        d.loadCustomWords();
      });
  };
  const remove = (id: number) => {
    commands
      .deleteCustomWord(id)
      .catch(() => {})
      .then(d.loadCustomWords);
  };

  return (
    <div>
      <TabHeader
        title="Custom Glossary"
        line="Add your own company jargon, product terms, or acronyms. Vorlane checks your glossary before the offline WordNet lexicon."
      />
      <form onSubmit={submit} className="mt-5 space-y-2">
        <div className="flex gap-2">
          <input value={form.word} onChange={set("word")} placeholder="Term or acronym (e.g. QBR, Vorlane)" className={inputClass} />
          <select value={form.pos} onChange={set("pos")} aria-label="Part of speech" className={`${inputClass} !w-28`}>
            {["noun", "verb", "adj", "adv"].map((p) => (
              <option key={p} value={p}>
                {p}
              </option>
            ))}
          </select>
        </div>
        <input value={form.definition} onChange={set("definition")} placeholder="Clear, concise definition…" className={inputClass} />
        <div className="flex gap-2">
          <input value={form.synonyms} onChange={set("synonyms")} placeholder="Optional alternates, comma-separated" className={inputClass} />
          <button type="submit" className={`${buttonAccent} shrink-0`}>
            <Plus size={14} />
            Save Term
          </button>
        </div>
      </form>
      <div className="mt-5 border-t border-vl-border">
        {d.customWords.length === 0 ? (
          <p className="py-8 text-center text-[12.5px] text-vl-muted">No custom glossary entries yet.</p>
        ) : (
          <ul className="divide-y divide-vl-border">
            {d.customWords.map((w) => (
              <li key={w.id} className="flex items-start gap-4 py-3">
                <div className="min-w-0 flex-1">
                  <p className="flex items-baseline gap-2">
                    <span className="text-[14px] font-semibold text-vl-ink">{w.word}</span>
                    <span className="font-mono-ipa text-[11px] text-vl-muted">{w.pos}</span>
                  </p>
                  <p className="mt-0.5 text-[13px] text-vl-ink">{w.definition}</p>
                  {w.synonyms.length > 0 && <p className="mt-0.5 text-[12px] text-vl-muted">Alternates: {w.synonyms.join(", ")}</p>}
                </div>
                <button type="button" onClick={() => remove(w.id)} className={removeButton}>
                  Remove
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
