import { describe, expect, it } from "vitest";
import {
  PROBLEM_ADDRESS_IS_KEY,
  PROBLEM_NOT_ANON_KEY,
  PROBLEM_NOT_SET,
  PROBLEM_SECRET_KEY,
  addressProblem,
  checkConfiguration,
  setupProblem,
} from "../core/backend/config-check";

const PUBLISHABLE = "sb_publishable_" + "A".repeat(20) + "b-c_d" + "123456"; // 15 + 31
const b64url = (value: object) =>
  btoa(JSON.stringify(value)).replace(/=+$/, "").replace(/\+/g, "-").replace(/\//g, "_");
const jwt = (payload: object) =>
  `${b64url({ alg: "HS256", typ: "JWT" })}.${b64url(payload)}.c2lnbmF0dXJl`;
const ANON_JWT = jwt({ iss: "supabase", role: "anon" });
const SERVICE_JWT = jwt({ iss: "supabase", role: "service_role" });
const URL_OK = "https://abcdefgh.supabase.co";

describe("configuration check: accepted settings and their cleaned values", () => {
  it.each([
    ["plain", URL_OK, PUBLISHABLE, URL_OK, PUBLISHABLE],
    ["quoted key with trailing newline", URL_OK, `"${PUBLISHABLE}"\n`, URL_OK, PUBLISHABLE],
    ["single quotes and blanks", `  '${URL_OK}'  `, ` '${PUBLISHABLE}'\r\n`, URL_OK, PUBLISHABLE],
    [
      "pasted variable names",
      `SUPABASE_URL=${URL_OK}`,
      `SUPABASE_ANON_KEY=${ANON_JWT}`,
      URL_OK,
      ANON_JWT,
    ],
    [
      "framework-prefixed names with quotes",
      `NEXT_PUBLIC_SUPABASE_URL="${URL_OK}"`,
      `vite_supabase_publishable_key='${PUBLISHABLE}'`,
      URL_OK,
      PUBLISHABLE,
    ],
    [
      "export line",
      `export SUPABASE_URL=${URL_OK}`,
      `export SUPABASE_ANON_KEY=${PUBLISHABLE}`,
      URL_OK,
      PUBLISHABLE,
    ],
    ["no scheme", "abcdefgh.supabase.co", PUBLISHABLE, URL_OK, PUBLISHABLE],
    [
      "upper case, path and query dropped",
      "HTTPS://ABCDEFGH.Supabase.co/rest/v1?x=1",
      PUBLISHABLE,
      URL_OK,
      PUBLISHABLE,
    ],
    [
      "local address with port and path",
      "https://127.0.0.1:54321/app/",
      PUBLISHABLE,
      "https://127.0.0.1:54321",
      PUBLISHABLE,
    ],
    ["anon JWT", URL_OK, ANON_JWT, URL_OK, ANON_JWT],
  ])("%s", (_name, address, key, url, cleanKey) => {
    expect(checkConfiguration(address, key)).toEqual({ ok: true, url, key: cleanKey });
  });
});

describe("configuration check: problems", () => {
  it.each([
    ["empty address", "", PUBLISHABLE, PROBLEM_NOT_SET],
    ["empty key", URL_OK, "  \n", PROBLEM_NOT_SET],
    ["only quotes", '""', '""', PROBLEM_NOT_SET],
    ["JWT pasted as address", ANON_JWT, PUBLISHABLE, PROBLEM_ADDRESS_IS_KEY],
    ["publishable key as address", `https://${PUBLISHABLE}`, PUBLISHABLE, PROBLEM_ADDRESS_IS_KEY],
    ["plain http", "http://abcdefgh.supabase.co", PUBLISHABLE, addressProblem("http://abcde")],
    [
      "user info in the address",
      "https://me@abcdefgh.supabase.co",
      PUBLISHABLE,
      addressProblem("https://me@a"),
    ],
    [
      "underscore host",
      "https://my_project.supabase.co",
      PUBLISHABLE,
      addressProblem("https://my_p"),
    ],
    ["service_role in the key", URL_OK, "my-service_role-key", PROBLEM_SECRET_KEY],
    ["secret key prefix", URL_OK, "sb_secret_" + "x".repeat(31), PROBLEM_SECRET_KEY],
    ["quoted secret key", URL_OK, `'SB_SECRET_${"x".repeat(31)}'\n`, PROBLEM_SECRET_KEY],
    ["service-role JWT", URL_OK, SERVICE_JWT, PROBLEM_SECRET_KEY],
    [
      "service-role JWT pasted with its name",
      URL_OK,
      `SUPABASE_ANON_KEY="${SERVICE_JWT}"`,
      PROBLEM_SECRET_KEY,
    ],
    ["short publishable key", URL_OK, PUBLISHABLE.slice(0, -1), PROBLEM_NOT_ANON_KEY],
    ["long publishable key", URL_OK, PUBLISHABLE + "x", PROBLEM_NOT_ANON_KEY],
    ["two-part token", URL_OK, "eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9", PROBLEM_NOT_ANON_KEY],
    ["random text", URL_OK, "my-anon-key", PROBLEM_NOT_ANON_KEY],
  ])("%s", (_name, address, key, problem) => {
    expect(checkConfiguration(address, key)).toEqual({ ok: false, problem });
  });

  it("quotes the first 12 characters of a bad address", () => {
    const result = checkConfiguration("ftp://files.example.com", PUBLISHABLE);
    expect(result).toEqual({ ok: false, problem: expect.stringContaining("“ftp://files.”") });
  });

  it("reports a failure while making the client, or a fixed text without a message", () => {
    expect(setupProblem(new Error("Invalid supabaseUrl"))).toBe("Invalid supabaseUrl");
    expect(setupProblem(new Error(""))).toBe("Couldn't set up the connection.");
    expect(setupProblem(42)).toBe("Couldn't set up the connection.");
  });
});
