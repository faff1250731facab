import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, test } from "node:test";

import { keys, Session, startDriver, tempFolder } from "./support/webdriver.mjs";

let driver;
let session;
let log;

before(async () => {
  log = join(tempFolder("opened"), "urls.log");
  driver = await startDriver({ WEXO_OPEN_URL_LOG: log });
  session = await Session.start(driver);
});

after(async () => {
  await session?.end();
  await driver?.stop();
});

function opened() {
  return existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : [];
}

// Every click is answered before a later call, so a call of its own marks the end of the clicks.
async function openedAfterClicks() {
  assert.deepEqual(
    await session.invoke("plugin:opener.open_url", { url: "https://example.com/end" }),
    { value: null },
  );
  const urls = opened();
  assert.equal(urls.pop(), "https://example.com/end");
  return urls;
}

test("clicks on external links go to the system's handler by the click rule", async () => {
  await session.execute(`
    document.body.innerHTML = [
      ["blank", "_blank", "https://example.com/blank"],
      ["mail", "_blank", "mailto:someone@example.com"],
      ["own", "_blank", "wexo://localhost/recording-popup.html"],
      ["file", "_blank", "file:///etc/hostname"],
      ["alt", "_blank", "https://example.com/alt"],
      ["control", "", "https://example.com/control"],
      ["shift", "", "https://example.com/shift"],
      ["handled", "_blank", "https://example.com/handled"],
    ].map(([id, target, href]) =>
      '<a style="display:block;height:20px" id="' + id + '" target="' + target + '" href="' + href + '">' + id + '</a>'
    ).join("");
    document.getElementById("handled").addEventListener("click", (event) => event.preventDefault());`);
  const click = async (id, key) => {
    const element = await session.element(`#${id}`);
    if (key) await session.clickWith(element, key);
    else await session.click(element);
  };
  await click("blank");
  await click("mail");
  await click("own");
  await click("file");
  await click("alt", keys.alt);
  await click("control", keys.control);
  await click("shift", keys.shift);
  await click("handled");

  assert.deepEqual(await openedAfterClicks(), [
    "https://example.com/blank",
    "mailto:someone@example.com",
    "https://example.com/control",
    "https://example.com/shift",
  ]);
  assert.equal(await session.call("GET", "/url"), "wexo://localhost/index.html");
});

test("the open-URL operation opens only the four schemes", async () => {
  for (const url of ["file:///etc/hostname", "javascript:alert(1)", "ftp://example.com/x", "https:/x"]) {
    assert.deepEqual(await session.invoke("plugin:opener.open_url", { url }), {
      error: `Not allowed to open url ${url}`,
    });
  }
  assert.deepEqual(await session.invoke("plugin:opener.open_url", { url: "tel:+4912345" }), { value: null });
  assert.equal(opened().at(-1), "tel:+4912345");
});

test("showing a file opens its folder in the file manager", async () => {
  assert.deepEqual(await session.invoke("plugin:opener.reveal_item", { path: log }), { value: null });
  assert.equal(opened().at(-1), pathToFileURL(dirname(log)).href);
  const missing = join(dirname(log), "missing.mp3");
  assert.deepEqual(await session.invoke("plugin:opener.reveal_item", { path: missing }), {
    error: `Failed to reveal ${missing}: No such file or directory`,
  });
});
