import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startGitHubStandIn } from "./support/github-stand-in.mjs";
import { Session, startDriver, tempFolder } from "./support/webdriver.mjs";
import { bodyText, keys, openView, signUp, typeInto, waitForText } from "./support/workspace.mjs";

const accepted = "ghp_s3cr3t_accepted_token";
const refused = "ghp_s3cr3t_refused_token";
const octocat = { id: 583231, login: "octocat", name: "The Octocat", email: "octo@example.com", avatar_url: "https://example.com/octo.png" };

let github;
let driver;
let session;
let openedLog;

before(async () => {
  github = await startGitHubStandIn({ token: accepted, user: octocat });
  openedLog = join(tempFolder("opened"), "urls.log");
  driver = await startDriver({ WEXO_GITHUB_API_BASE_URL: github.url, WEXO_OPEN_URL_LOG: openedLog });
  session = await Session.start(driver);
  await signUp(session);
});

after(async () => {
  await session?.end();
  await driver?.stop();
  await github?.close();
});

// A fresh screen: another view and back.
async function openConnections() {
  await openView(session, "Home");
  await openView(session, "Extensions");
  await waitForText(session, "Available MCP Servers");
}

// The stored connections, read through the real command as the page would.
async function storedConnections() {
  const { value, error } = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const user = JSON.parse(localStorage.getItem("user"));
     window.__wexo.invoke("get_mcp_connections", { token: localStorage.getItem("auth_token"), userId: user.id })
       .then((value) => done({ value }), (error) => done({ error: String(error) }));`,
  );
  assert.equal(error, undefined);
  return value;
}

const tokenField = () => session.execute(`return document.querySelector("input[type=password]")`);
const connectButton = () =>
  session.execute(`return [...document.querySelectorAll("button")].find((b) => /Connect GitHub|Connecting/.test(b.textContent))`);

async function connectWith(token) {
  const field = Object.values(await tokenField())[0];
  await typeInto(session, field, token);
  await session.click(Object.values(await connectButton())[0]);
}

const fieldValue = () => session.execute(`return document.querySelector("input[type=password]")?.value`);

test("a new user sees the token form and no connected services; blanks keep it closed", async () => {
  await openConnections();
  const text = await bodyText(session);
  assert.ok(text.includes("MCP Server Authentication"));
  assert.ok(!text.includes("Connected Services"));
  assert.ok(text.includes("Required scopes: repo, user"));
  assert.equal(await session.execute(`return document.querySelector("input[type=password]").placeholder`), "Enter GitHub Personal Access Token");
  await typeInto(session, Object.values(await tokenField())[0], "   ");
  assert.equal(await session.execute(`return arguments[0].disabled`, await connectButton()), true);
});

test("a refused token shows Invalid GitHub token, never asks GitHub for the account and stores nothing", async () => {
  await openConnections();
  github.reset();
  await connectWith(refused);
  await waitForText(session, "Invalid GitHub token");
  assert.equal(await fieldValue(), refused);
  assert.equal(github.nativeRequests().length, 1);
  assert.ok(github.nativeRequests()[0].headers.authorization === `Bearer ${refused}`);
  assert.equal(github.pageRequests().length, 0);
  assert.deepEqual(await storedConnections(), []);
});

test("Enter in the token field connects as the button does, and does nothing while the token is blank", async () => {
  await openConnections();
  github.reset();
  const field = Object.values(await tokenField())[0];
  await typeInto(session, field, `   ${keys.enter}`);
  await typeInto(session, field, `${refused}${keys.enter}`);
  await waitForText(session, "Invalid GitHub token");
  assert.equal(github.nativeRequests().length, 1);
  assert.ok(github.nativeRequests()[0].headers.authorization === `Bearer    ${refused}`);
});

test("a GitHub that fails or cannot be reached stores nothing", async (t) => {
  // What the web view itself says when the connection is cut.
  github.failOnce("page", "destroy");
  const cutMessage = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     fetch(arguments[0] + "/user").then(() => done("answered"), (error) => done(error.message));`,
    github.url,
  );
  for (const { name, side, failure, shown, asked } of [
    { name: "the token test cut off", side: "native", failure: "destroy", shown: "Invalid GitHub token", asked: 0 },
    { name: "an account request outside 2xx", side: "page", failure: { status: 500 }, shown: "Failed to fetch GitHub user info", asked: 1 },
    { name: "an account request cut off", side: "page", failure: "destroy", shown: cutMessage, asked: 1 },
  ]) {
    await t.test(name, async () => {
      await openConnections();
      github.reset();
      github.failOnce(side, failure);
      await connectWith(accepted);
      await session.waitFor(`return document.querySelector("[role=alert]")?.textContent === arguments[0]`, 10000, shown);
      assert.equal(github.pageRequests().length, asked);
      assert.equal(await fieldValue(), accepted);
      assert.deepEqual(await storedConnections(), []);
    });
  }
});

test("an accepted token is tested, its account read by the page, and the connection stored", async () => {
  await openConnections();
  github.reset();
  await connectWith(accepted);
  await waitForText(session, "GitHub connected successfully!");
  await waitForText(session, "Connected Services");
  const text = await bodyText(session);
  assert.ok(text.includes("@octocat"));
  assert.equal(await session.execute(`return [...document.querySelectorAll("span")].some((s) => s.textContent === "Connected")`), true);
  assert.equal(await tokenField(), null);

  const [page] = github.pageRequests();
  assert.ok(page.headers.authorization === `Bearer ${accepted}`);
  assert.equal(page.headers["user-agent"], "wexo-ai");
  assert.equal(page.headers.origin, "wexo://localhost");
  // Its Authorization header makes it a request the web view asks leave for first.
  assert.equal(github.preflights().length, 1);
  assert.equal(github.nativeRequests().length, 1);

  const [stored] = await storedConnections();
  assert.equal(stored.provider, "github");
  assert.equal(stored.provider_user_id, "583231");
  assert.equal(stored.provider_username, "octocat");
  assert.deepEqual(stored.provider_data, { email: "octo@example.com", login: "octocat", name: "The Octocat" });
  assert.equal("access_token" in stored, false);
});

test("disconnecting asks first; declining keeps the connection, confirming removes it", async () => {
  const disconnect = async () =>
    session.click(Object.values(await session.execute(
      `return [...document.querySelectorAll("button")].find((b) => b.textContent === "Disconnect")`))[0]);

  await disconnect();
  assert.equal(await session.call("GET", "/alert/text"), "Are you sure you want to disconnect github?");
  await session.call("POST", "/alert/dismiss", {});
  assert.equal((await storedConnections()).length, 1);
  assert.ok((await bodyText(session)).includes("@octocat"));

  await disconnect();
  await session.call("POST", "/alert/accept", {});
  await waitForText(session, "github disconnected successfully");
  await session.waitFor(`return document.querySelector("input[type=password]")`);
  assert.ok(!(await bodyText(session)).includes("Connected Services"));
  assert.deepEqual(await storedConnections(), []);
});

test("the token link opens GitHub's token page in the system's handler", async () => {
  await openConnections();
  const link = await session.element("a[target=_blank]");
  assert.equal(await session.execute(`return arguments[0].textContent`, { "element-6066-11e4-a52e-4f735466cecf": link }), "Get a token →");
  await session.click(link);
  // A call of its own marks the end of the click's work.
  await session.invoke("plugin:opener.open_url", { url: "https://example.com/end" });
  const opened = existsSync(openedLog) ? readFileSync(openedLog, "utf8").split("\n").filter(Boolean) : [];
  assert.deepEqual(opened, ["https://github.com/settings/tokens/new?scopes=repo,user", "https://example.com/end"]);
  assert.equal(await session.call("GET", "/url"), "wexo://localhost/index.html");
});

test("long, emoji, right-to-left and markup-looking names show as text", async () => {
  const name = `<b>مرحبا بالعالم</b> 🚀👩‍💻 ${"long-name-".repeat(30)}`;
  for (const request of [
    { provider: "slack", provider_user_id: "77", provider_username: name, access_token: "xoxb-s3cr3t", provider_data: null },
    { provider: "GitHub", provider_user_id: "42", access_token: "ghp_s3cr3t_other", provider_data: null },
  ]) {
    const { error } = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const user = JSON.parse(localStorage.getItem("user"));
       window.__wexo.invoke("create_mcp_connection", { token: localStorage.getItem("auth_token"), userId: user.id, request: arguments[0] })
         .then(() => done({}), (error) => done({ error: String(error) }));`,
      request,
    );
    assert.equal(error, undefined);
  }
  await openConnections();
  const text = await bodyText(session);
  assert.ok(text.includes(`@${name}`.trim()));
  assert.ok(text.includes("@42"));
  assert.equal(await session.execute(`return document.querySelector("main b")`), null);
  // "GitHub" is not "github": the form stays offered.
  assert.notEqual(await tokenField(), null);
  const cardsFit = await session.execute(
    `return [...document.querySelectorAll("[data-slot=card]")].every((card) => card.scrollWidth <= card.clientWidth)`,
  );
  assert.equal(cardsFit, true);
});

test("an old error stays beside a later success; a stale session cannot disconnect", async () => {
  const disconnectCard = async (account) => {
    await session.execute(
      `[...document.querySelectorAll("[data-slot=card]")].find((card) => card.innerText.includes(arguments[0]))
         .querySelector("button").click()`,
      account,
    );
    await session.call("POST", "/alert/accept", {});
  };
  const alerts = () => session.execute(`return [...document.querySelectorAll("[role=alert]")].map((alert) => alert.textContent)`);

  await connectWith(refused);
  await waitForText(session, "Invalid GitHub token");
  await disconnectCard("@42");
  await waitForText(session, "GitHub disconnected successfully");
  assert.deepEqual(await alerts(), ["Invalid GitHub token", "GitHub disconnected successfully"]);

  const token = await session.execute(`const token = localStorage.getItem("auth_token");
    localStorage.setItem("auth_token", "stale"); return token;`);
  await disconnectCard("@<b>");
  await waitForText(session, "Failed to disconnect slack");
  await session.execute(`localStorage.setItem("auth_token", arguments[0])`, token);
  assert.equal((await storedConnections()).length, 1);
});
