// A dedicated worker of the private origin: answers each message with "beat".
self.onmessage = (e) => self.postMessage({ beat: e.data });
