// The host's integration tests read what this page observed through the test control socket.
(() => {
  const observed = {
    startedAt: performance.timeOrigin,
    domContentLoadedAt: null,
    label: window.plovaHost ? window.plovaHost.label : null,
    violations: [],
    events: [],
  };
  window.__observed = observed;
  document.addEventListener("securitypolicyviolation", (e) => {
    observed.violations.push({ directive: e.violatedDirective, blocked: e.blockedURI });
  });
  document.addEventListener("DOMContentLoaded", () => {
    observed.domContentLoadedAt = performance.timeOrigin + performance.now();
  });
  // Records every delivery of the named event, for tests of the host's event routing.
  window.__record = (event) => {
    if (!window.plovaHost) return false;
    window.plovaHost.listen(event, (payload) => observed.events.push({ event, payload }));
    return true;
  };
})();
