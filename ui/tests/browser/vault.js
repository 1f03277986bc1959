// A vault of `count` stowed words of realistic size (a definition, a sentence
// and a few synonyms each), newest first, answered by `list_stowed_words` with
// the backend's kind of search (word, definition or sentence containing the
// text, ignoring letter case). Runs inside the page as an init script, so the
// words are made there instead of being shipped through the test's pipe.
export function vaultInitScript(count) {
  return `(${installVault.toString()})(${Number(count)});`;
}

function installVault(count) {
  const stems = ["ephemeral", "lucid", "candid", "verbose", "serene", "tacit", "brisk", "frugal", "gaunt", "placid", "wary", "zealous"];
  const apps = ["chrome.exe", "WINWORD.EXE", "Code.exe", null, "firefox"];
  const words = [];
  for (let i = count; i >= 1; i--) {
    const stem = stems[i % stems.length];
    const word = `${stem}${i}`;
    words.push({
      id: i,
      word,
      selected_pos: i % 3 === 0 ? null : "adj",
      definition: `lasting or appearing in a way that the reader meets in entry ${i}; used of things that are ${stem} by nature and seldom of people`,
      synonyms: i % 4 === 0 ? [] : ["fleeting", "transient", "momentary", "passing"].slice(0, 1 + (i % 4)),
      context_sentence: i % 5 === 0 ? null : `In the draft of chapter ${i % 40}, the author called the feeling ${word} before the editor struck it out.`,
      source_app: apps[i % apps.length],
      created_at: `2026-${String(1 + (i % 12)).padStart(2, "0")}-${String(1 + (i % 28)).padStart(2, "0")} 10:${String(i % 60).padStart(2, "0")}:00`,
    });
  }
  const matches = (search) => {
    if (!search) return words;
    const s = search.toLowerCase();
    return words.filter((w) => w.word.toLowerCase().includes(s) || w.definition.toLowerCase().includes(s) || (w.context_sentence ?? "").toLowerCase().includes(s));
  };
  window.__vault = { words, matches };
  window.__VORLANE_HANDLERS__ = {
    ...(window.__VORLANE_HANDLERS__ ?? {}),
    // A copy each time, as a fresh answer from the backend would be.
    list_stowed_words: ({ search }) => {
      const answer = matches(search).map((w) => ({ ...w, synonyms: [...w.synonyms] }));
      window.__vaultFirstAnswerAt ??= performance.now();
      return answer;
    },
  };
}
