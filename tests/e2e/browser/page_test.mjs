// The browser-source page in a real browser (Debian's chromium through playwright-core), against
// the running program fed by qxsim --stamp --markup:
//   - the page loads with the token and not without;
//   - every stamped chat line the overlay painted while the page was open is in the page's DOM,
//     in the same order, once, across a rejoin of the room (and for a page reloaded halfway);
//   - markup from the room shows as text and runs nothing, and the page's CSP stops inline script;
//   - a page with fade=2 empties once the stream stops.
// Usage: node page_test.mjs BASE_URL LATENCY_LOG SIM_PID OUT_DIR STREAM_SECONDS
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const [base, latencyLog, simPid, outDir, streamSecondsText] = process.argv.slice(2);
const streamSeconds = Number(streamSecondsText || 30);
const failures = [];
const fail = (what) => { failures.push(what); console.error('FAIL: ' + what); };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function status(url) {
    return new Promise((resolve) => {
        http.get(url, (res) => { res.resume(); resolve(res.statusCode); }).on('error', () => resolve(0));
    });
}

// Stamped chat lines of a page, in DOM order: [sequence, sentUs].
async function stampsOf(page) {
    return page.evaluate(() => [...document.querySelectorAll('#qx-lines .qx-line[data-kind="chat"]')]
        .map((e) => /#(\d+)@(\d+)/.exec(e.textContent))
        .filter((m) => m)
        .map((m) => [Number(m[1]), Number(m[2])]));
}

// The overlay's painted stamped lines, in paint order.
// A stamp is "sequence@sent": sequences start again on every new connection of qxsim's.
function overlaySequences() {
    return fs.readFileSync(latencyLog, 'utf8').split('\n').filter((l) => l.trim())
        .map((l) => l.split(' ').slice(0, 2).join('@'));
}

// Those of `page` must be exactly the overlay's from the page's first line on.
function sameAsOverlay(name, seqs) {
    if (seqs.length === 0) return fail(`${name}: no stamped chat line at all`);
    const overlay = overlaySequences();
    const start = overlay.indexOf(seqs[0]);
    if (start < 0) return fail(`${name}: its first line #${seqs[0]} never reached the overlay`);
    const expected = overlay.slice(start);
    const dupes = seqs.length - new Set(seqs).size;
    if (dupes) fail(`${name}: ${dupes} duplicate lines`);
    if (JSON.stringify(seqs) !== JSON.stringify(expected)) {
        const firstDiff = seqs.findIndex((s, i) => s !== expected[i]);
        fail(`${name}: ${seqs.length} lines, the overlay ${expected.length} from #${seqs[0]}; ` +
             `first difference at ${firstDiff}: page #${seqs[firstDiff]} overlay #${expected[firstDiff]}`);
    } else {
        console.log(`${name}: ${seqs.length} stamped chat lines, the same as the overlay's, in order`);
    }
}

// A fresh profile in the output folder for every run.
const context = await chromium.launchPersistentContext(fs.mkdtempSync(path.join(outDir, 'chromium-')), {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 480, height: 720 },
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const dialogs = [];
context.on('page', (p) => p.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); }));
// Anything the page's own code runs into.
const pageErrors = [];
context.on('page', (p) => p.on('pageerror', (e) => pageErrors.push(String(e))));

try {
    // 1. The token.
    const origin = new URL(base).origin;
    const wrong = base.replace(/[0-9a-f]$/, (c) => (c === '0' ? '1' : '0'));
    for (const [url, want] of [[base, 200], [base + '/page.js', 200], [origin + '/overlay/', 403],
        [wrong, 403], [wrong + '/events', 403], [origin + '/', 403], [base + '/nothing', 404]]) {
        const got = await status(url);
        if (got !== want) fail(`${url.replace(base, 'BASE')} answered ${got}, not ${want}`);
    }
    const refused = await context.newPage();
    const r = await refused.goto(wrong);
    if (r.status() !== 403) fail(`the page without the right token answered ${r.status()}`);
    if (await refused.locator('#qx-lines').count() !== 0) fail('the page loaded without the token');
    await refused.close();

    // 2. Pages that stay for the whole stream: one keeping every line, one fading after 2 s.
    const main = await context.newPage();
    const resp = await main.goto(base + '?max=500');
    if (resp.status() !== 200) fail(`the page answered ${resp.status()}`);
    const csp = resp.headers()['content-security-policy'] || '';
    if (!csp.includes("script-src 'self'")) fail('no Content-Security-Policy on the page');
    await main.waitForFunction(() => window.qxPage && window.qxPage.connected(), null, { timeout: 20000 });
    // When each line arrives, for the report (not a pass mark).
    await main.evaluate(() => {
        window.__arrivals = [];
        new MutationObserver((records) => {
            const now = Date.now();
            for (const r of records) for (const n of r.addedNodes) {
                const m = n.textContent && /#(\d+)@(\d+)/.exec(n.textContent);
                if (m) window.__arrivals.push(now - Number(m[2]) / 1000);
            }
        }).observe(document.getElementById('qx-lines'), { childList: true });
    });
    const fading = await context.newPage();
    await fading.goto(base + '?fade=2');

    // A third of the way, the room is left and joined again (the test's shell does it when
    // asked): the page loses its connection while nothing is served, comes back by itself and
    // resumes after the last line it showed (no reset: its first line stays).
    await sleep(streamSeconds * 1000 / 3);
    const firstBefore = (await stampsOf(main))[0];
    fs.writeFileSync(path.join(outDir, 'rejoin.request'), '');
    await main.waitForFunction(() => !window.qxPage.connected(), null, { timeout: 30000 });
    const whileAway = await main.evaluate(() => document.querySelectorAll('.qx-line').length);
    await main.waitForFunction(() => window.qxPage.connected(), null, { timeout: 60000 });
    const firstAfter = (await stampsOf(main))[0];
    if (!firstBefore || !firstAfter || firstBefore.join('@') !== firstAfter.join('@'))
        fail(`the page started afresh after the rejoin (${firstBefore} -> ${firstAfter})`);
    else console.log(`the page kept its ${whileAway} lines while away and resumed after the rejoin`);

    // Then a page is loaded and reloaded; and a picture of one over a background.
    await sleep(streamSeconds * 1000 / 6);
    const reloaded = await context.newPage();
    await reloaded.goto(base + '?max=500');
    await reloaded.waitForFunction(() => document.querySelectorAll('.qx-line').length > 3, null, { timeout: 20000 });
    await reloaded.reload();
    await reloaded.waitForFunction(() => window.qxPage && window.qxPage.connected(), null, { timeout: 20000 });

    const shot = await context.newPage();
    await shot.setViewportSize({ width: 960, height: 540 });
    await shot.setContent(`<!doctype html><html><body style="margin:0">
      <div style="position:absolute;inset:0;background:
        radial-gradient(circle at 78% 22%, #ffe9a8 0 6%, rgba(255,233,168,0) 7%),
        linear-gradient(to bottom, #2b5f8a 0%, #6aa5c9 45%, #e7c07a 62%, #5b7d3a 63%, #2f4a22 100%);"></div>
      <div style="position:absolute;left:0;right:0;bottom:0;height:38%;background:
        repeating-linear-gradient(100deg, rgba(0,0,0,0.12) 0 30px, rgba(0,0,0,0) 30px 70px)"></div>
      <iframe src="${base}?font=18&theme=dark&max=12" style="position:absolute;left:24px;top:24px;
        width:420px;height:492px;border:0;background:transparent" allowtransparency="true"></iframe>
      </body></html>`);
    await sleep(streamSeconds * 1000 / 2);
    await shot.screenshot({ path: path.join(outDir, 'browser-source.png') });

    // 3. The stream stops; every page settles.
    process.kill(Number(simPid), 'SIGTERM');
    let last = -1;
    for (let i = 0; i < 40; ++i) {
        await sleep(500);
        const n = (await stampsOf(main)).length;
        if (n === last) break;
        last = n;
    }
    sameAsOverlay('the page', (await stampsOf(main)).map((s) => s.join('@')));
    sameAsOverlay('the reloaded page', (await stampsOf(reloaded)).map((s) => s.join('@')));

    // 4. Room markup is text.
    const markup = await main.evaluate(() => {
        const lines = [...document.querySelectorAll('#qx-lines .qx-line')];
        const texts = lines.map((e) => e.textContent);
        const nicks = lines.map((e) => e.dataset.nick);
        const foreign = document.querySelectorAll('#qx-lines script, #qx-lines svg, #qx-lines b, #qx-lines iframe').length;
        let handlers = 0;
        for (const e of document.querySelectorAll('#qx-lines *'))
            for (const a of e.attributes) if (a.name.startsWith('on')) ++handlers;
        return {
            script: texts.some((t) => t.includes('<script>alert(1)</script>')),
            img: texts.some((t) => t.includes('<img src=x onerror=alert(2)>')),
            quote: nicks.includes('"q\' onmouseover="alert(4)'),
            bold: nicks.includes('<b>粗</b>'),
            foreign, handlers,
        };
    });
    if (!markup.script || !markup.img) fail(`markup texts not shown literally: ${JSON.stringify(markup)}`);
    if (!markup.quote || !markup.bold) fail(`markup nicknames not kept: ${JSON.stringify(markup)}`);
    if (markup.foreign || markup.handlers) fail(`room markup became elements: ${JSON.stringify(markup)}`);
    // Inline script is refused by the page's policy even when put there on purpose.
    const inline = await main.evaluate(async () => {
        let violations = 0;
        document.addEventListener('securitypolicyviolation', () => ++violations);
        const s = document.createElement('script');
        s.textContent = 'window.__inlineRan = true';
        document.body.appendChild(s);
        const i = document.createElement('img');
        i.setAttribute('onerror', 'window.__handlerRan = true');
        i.src = 'nothing.png';
        document.body.appendChild(i);
        await new Promise((r) => setTimeout(r, 500));
        return { ran: !!window.__inlineRan || !!window.__handlerRan, violations };
    });
    if (inline.ran || inline.violations === 0) fail(`inline script was not refused: ${JSON.stringify(inline)}`);
    if (dialogs.length) fail(`the room's text opened dialogs: ${dialogs.join(' | ')}`);
    if (pageErrors.length) fail(`page errors: ${pageErrors.join(' | ')}`);

    // 5. The fading page empties.
    try {
        await fading.waitForFunction(() => document.querySelectorAll('.qx-line').length === 0, null, { timeout: 20000 });
        console.log('the fade=2 page is empty after the stream stopped');
    } catch (e) {
        fail('the fade=2 page kept its lines after the stream stopped');
    }

    const arrivals = (await main.evaluate(() => window.__arrivals)).sort((a, b) => a - b);
    if (arrivals.length)
        console.log(`from qxsim to the page's DOM: median ${arrivals[arrivals.length >> 1]} ms, ` +
            `worst ${arrivals[arrivals.length - 1]} ms over ${arrivals.length} lines`);
} catch (e) {
    fail(`the browser test stopped: ${e.stack || e}`);
} finally {
    await context.close();
}
if (failures.length) process.exit(1);
console.log('PASS: the browser-source page');
