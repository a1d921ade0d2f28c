// "This build can't connect": the build's backend settings failed the configuration check.

export const CONFIG_PROBLEM_HEADING = "This build can't connect";
export const CONFIG_FIX_LINE =
  "If you built this app: fix the backend setting in the build settings and build it again.";

export function ConfigProblem({ problem, showFix }: { problem: string; showFix: boolean }) {
  return (
    <div className="qbzm-center-page">
      <div style={{ maxWidth: 460 }} role="alert">
        <h1 style={{ fontSize: 20, margin: "0 0 8px" }}>{CONFIG_PROBLEM_HEADING}</h1>
        <p style={{ margin: "0 0 8px", overflowWrap: "anywhere" }}>{problem}</p>
        {showFix && (
          <p className="qbzm-muted" style={{ margin: 0 }}>
            {CONFIG_FIX_LINE}
          </p>
        )}
      </div>
    </div>
  );
}
