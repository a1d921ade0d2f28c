// The one module that touches the desktop host's bridge global. Outside the host (an ordinary
// browser page, the tests) the global is absent: commands are skipped, listeners never fire,
// and the page still works.

export interface PlovaHostGlobal {
  label: string;
  app: { name: string; version: string; identifier: string };
  invoke(command: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
  emit(event: string, payload?: unknown): Promise<void>;
  autostart: { isEnabled(): Promise<boolean>; enable(): Promise<void>; disable(): Promise<void> };
}

declare global {
  interface Window {
    plovaHost?: PlovaHostGlobal;
  }
}

export interface HostBridge {
  /** True inside the desktop host. */
  readonly available: boolean;
  /** This window's label ("main", "chat-<friendId>", "popup"), or null outside the host. */
  label(): string | null;
  app(): PlovaHostGlobal["app"] | null;
  /**
   * Calls a command whose answer is used. Outside the host it resolves undefined without
   * sending anything; inside it rejects with the host's one-sentence error text.
   */
  invoke(command: string, args?: object): Promise<unknown>;
  /** Fire-and-forget command: skipped outside the host, failures ignored. */
  send(command: string, args?: object): Promise<void>;
  /** Listens to a host event; returns the unsubscribe function (a no-op outside the host). */
  listen(event: string, handler: (payload: unknown) => void): () => void;
  /** Relays a window-to-window event through the host; skipped outside it. */
  emit(event: string, payload?: unknown): Promise<void>;
  autostart: { isEnabled(): Promise<boolean>; enable(): Promise<void>; disable(): Promise<void> };
}

function bridgeGlobal(): PlovaHostGlobal | undefined {
  if (typeof window === "undefined") return undefined;
  const candidate = window.plovaHost;
  return candidate && typeof candidate.invoke === "function" ? candidate : undefined;
}

/** Bridge over whatever global the page has now; read on every call so tests can swap it. */
export const host: HostBridge = {
  get available() {
    return bridgeGlobal() !== undefined;
  },
  label() {
    try {
      const label = bridgeGlobal()?.label;
      return typeof label === "string" ? label : null;
    } catch {
      return null;
    }
  },
  app() {
    return bridgeGlobal()?.app ?? null;
  },
  async invoke(command, args) {
    const bridge = bridgeGlobal();
    if (!bridge) return undefined;
    try {
      return await bridge.invoke(command, args ?? {});
    } catch (failure) {
      throw failure instanceof Error ? failure : new Error(String(failure));
    }
  },
  async send(command, args) {
    const bridge = bridgeGlobal();
    if (!bridge) return;
    try {
      await bridge.invoke(command, args ?? {});
    } catch {
      // Fire-and-forget commands: the page carries on whatever the host answers.
    }
  },
  listen(event, handler) {
    const bridge = bridgeGlobal();
    if (!bridge) return () => {};
    try {
      return bridge.listen(event, handler);
    } catch {
      return () => {};
    }
  },
  async emit(event, payload) {
    const bridge = bridgeGlobal();
    if (!bridge) return;
    try {
      await bridge.emit(event, payload);
    } catch {
      // Relayed events are best effort.
    }
  },
  autostart: {
    async isEnabled() {
      const bridge = bridgeGlobal();
      return bridge ? bridge.autostart.isEnabled() : false;
    },
    async enable() {
      await bridgeGlobal()?.autostart.enable();
    },
    async disable() {
      await bridgeGlobal()?.autostart.disable();
    },
  },
};
