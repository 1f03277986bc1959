/** Speaks a text with the webview's speech synthesis, cutting off any speech in progress. */
export function speak(text: string, rate?: number): void {
  const synth = typeof window.speechSynthesis === "undefined" ? null : window.speechSynthesis;
  if (!synth || typeof SpeechSynthesisUtterance === "undefined" || text === "") return;
  synth.cancel();
  const utterance = new SpeechSynthesisUtterance(text);
  if (rate !== undefined) utterance.rate = rate;
  synth.speak(utterance);
}
