// A stand-in for the desktop host's bridge global, recording what the page asks of it.
import type { PlovaHostGlobal } from "../core/host/host-bridge";

export interface FakeHost {
  calls: Array<{ command: string; args: object | undefined }>;
  answers: Map<string, (args: object | undefined) => unknown>;
  fire(event: string, payload: unknown): void;
  commands(name: string): Array<object | undefined>;
  remove(): void;
}

export function installFakeHost(label = "main"): FakeHost {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const fake: FakeHost = {
    calls: [],
    answers: new Map(),
    fire(event, payload) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
    },
    commands(name) {
      return fake.calls.filter((call) => call.command === name).map((call) => call.args);
    },
    remove() {
      delete window.plovaHost;
    },
  };
  const global: PlovaHostGlobal = {
    label,
    app: { name: "plova", version: "1.0.0", identifier: "com.quorlbyzeph.messenger" },
    async invoke(command, args) {
      fake.calls.push({ command, args });
      const answer = fake.answers.get(command);
      return answer ? answer(args) : null;
    },
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
    async emit(event, payload) {
      fake.fire(event, payload);
    },
    autostart: {
      isEnabled: async () => false,
      enable: async () => undefined,
      disable: async () => undefined,
    },
  };
  window.plovaHost = global;
  return fake;
}
