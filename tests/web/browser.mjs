// Headless chromium, driven through playwright-core (`npm ci` here installs it), for the
// page's tests and its benchmark.

let chromium;
try {
  ({ chromium } = await import("playwright-core"));
} catch {
  console.error("playwright-core is not installed: run `npm ci` in tests/web");
  process.exit(1);
}

/** Starts the browser at `executablePath`, with nothing of its own going out. */
export function launchBrowser(executablePath) {
  return chromium.launch({
    executablePath,
    // Playwright starts it headless, without its sandbox (which root cannot have) and on
    // a new profile of its own.
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
}

/** The errors `page` reports on its console or throws, gathered as they come. */
export function errorsOf(page) {
  const errors = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  return errors;
}
