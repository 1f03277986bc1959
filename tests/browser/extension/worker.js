// Sends the given requests over one native-messaging connection, one after
// another, and resolves with the answers (or the disconnect reason).
globalThis.callHost = (requests) =>
  new Promise((resolve) => {
    const answers = [];
    let port;
    try {
      port = chrome.runtime.connectNative("com.pellmoorstudios.vorlane");
    } catch (error) {
      resolve({ answers, error: String(error) });
      return;
    }
    const sendNext = () => {
      if (answers.length === requests.length) {
        port.disconnect();
        resolve({ answers });
        return;
      }
      port.postMessage(requests[answers.length]);
    };
    port.onMessage.addListener((message) => {
      answers.push(message);
      sendNext();
    });
    port.onDisconnect.addListener(() => {
      const lastError = chrome.runtime.lastError;
      resolve({ answers, error: lastError ? lastError.message : "disconnected" });
    });
    sendNext();
  });
