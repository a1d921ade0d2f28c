import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  clearAllDrafts,
  draftKey,
  isSensitiveFieldName,
  loadDraft,
  saveDraft,
} from "../core/drafts/draft-store";
import { useDraft } from "../core/drafts/use-draft";

beforeEach(() => localStorage.clear());

describe("sensitive field names", () => {
  it.each([
    "password",
    "Password",
    "newPassword",
    "passcode",
    "passphrase",
    "user_pwd",
    "otp",
    "otpCode",
    "card",
    "cardNumber",
    "ccnum",
    "cc-num",
    "cc_number",
    "cvc",
    "CVV",
    "expiry",
    "expiration",
    "iban",
    "accountnumber",
    "account-number",
    "account_number",
    "sortcode",
    "sort_code",
    "sort-code",
    "clientSecret",
    "accessToken",
    "refresh_token",
    "pin",
    "PIN",
    "simPin",
  ])("%s is never stored", (name) => {
    expect(isSensitiveFieldName(name)).toBe(true);
  });

  it.each(["email", "name", "message", "title", "pinned", "spinner", "account", "number", "bio"])(
    "%s is kept",
    (name) => {
      expect(isSensitiveFieldName(name)).toBe(false);
    },
  );
});

describe("draft store", () => {
  it("keys drafts by user, or anon without one", () => {
    expect(draftKey(null, "auth")).toBe("qbz.draft.anon.auth");
    expect(draftKey("u-1", "chat:c-9")).toBe("qbz.draft.u-1.chat:c-9");
  });

  it("never writes sensitive fields and removes the key when nothing is left", () => {
    saveDraft(null, "auth", { email: "a@b.c", password: "hunter22", otp: "123456" });
    expect(JSON.parse(localStorage.getItem("qbz.draft.anon.auth")!)).toEqual({ email: "a@b.c" });
    saveDraft(null, "auth", { email: "", name: null, remember: false, password: "secret" });
    expect(localStorage.getItem("qbz.draft.anon.auth")).toBeNull();
  });

  it("drops sensitive fields that were stored by someone else, and ignores non-objects", () => {
    localStorage.setItem("qbz.draft.anon.auth", JSON.stringify({ email: "x@y.z", password: "p" }));
    expect(loadDraft(null, "auth")).toEqual({ email: "x@y.z" });
    for (const stored of ["[1,2]", '"text"', "null", "{broken"]) {
      localStorage.setItem("qbz.draft.anon.auth", stored);
      expect(loadDraft(null, "auth")).toBeNull();
    }
  });

  it("clearAll removes every draft of every user and nothing else", () => {
    localStorage.setItem("qbz.draft.anon.auth", "{}");
    localStorage.setItem("qbz.draft.u1.chat:1", "{}");
    localStorage.setItem("qbz.messenger.view", "chats");
    localStorage.setItem("qbz-desktop-auth", "{}");
    clearAllDrafts();
    expect(Object.keys(localStorage).sort()).toEqual(["qbz-desktop-auth", "qbz.messenger.view"]);
  });

  it("tolerates a storage that throws", () => {
    const spy = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(() => saveDraft("u", "f", { text: "hi" })).not.toThrow();
    spy.mockRestore();
    const getSpy = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(loadDraft("u", "f")).toBeNull();
    getSpy.mockRestore();
  });
});

describe("useDraft", () => {
  it("merges the stored draft over the initial values once and saves every change", () => {
    localStorage.setItem(
      "qbz.draft.u1.note",
      JSON.stringify({ text: "half-typed", password: "x" }),
    );
    const { result } = renderHook(() => useDraft("note", "u1", { text: "", password: "" }));
    expect(result.current.values).toEqual({ text: "half-typed", password: "" });
    expect(result.current.restored).toBe(true);
    act(() => result.current.setField("password", "typed-secret"));
    act(() => result.current.setField("text", "more"));
    expect(JSON.parse(localStorage.getItem("qbz.draft.u1.note")!)).toEqual({ text: "more" });
    act(() => result.current.clear({ text: "", password: "" }));
    expect(localStorage.getItem("qbz.draft.u1.note")).toBeNull();
    expect(result.current.values.text).toBe("");
  });

  it("starts over from the other draft when the user changes", () => {
    localStorage.setItem("qbz.draft.a.note", JSON.stringify({ text: "from a" }));
    localStorage.setItem("qbz.draft.b.note", JSON.stringify({ text: "from b" }));
    const { result, rerender } = renderHook(({ user }) => useDraft("note", user, { text: "" }), {
      initialProps: { user: "a" },
    });
    expect(result.current.values.text).toBe("from a");
    rerender({ user: "b" });
    expect(result.current.values.text).toBe("from b");
  });
});
