// How the browser-source page draws what it is sent, in a real browser (Debian's chromium through
// playwright-core): the page's own files (page.html, page.js, page.css) are served as the program
// serves them, by a small server here that also plays the event stream, so each case sends exactly
// the lines it needs.
//   - an ANI strip steps through its frames one frame width at a time, every frame once a loop;
//   - with align=top and align=bottom the newest line is in view however many lines came.
// Usage: node page_render_test.mjs PAGE_DIR OUT_DIR
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';

const [pageDir, outDir] = process.argv.slice(2);
const failures = [];
const fail = (what) => { failures.push(what); console.error('FAIL: ' + what); };

const kSecurityHeaders = {
    'Content-Security-Policy': "default-src 'none'; script-src 'self'; style-src 'self'; " +
        "img-src 'self'; connect-src 'self'; base-uri 'self'; form-action 'none'",
    'X-Content-Type-Options': 'nosniff',
    'Cache-Control': 'no-store',
};

// A plain PNG of `w` x `h` opaque pixels, so a strip loads as a real picture would.
function png(w, h) {
    const crcTable = Array.from({ length: 256 }, (_, n) => {
        let c = n;
        for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        return c >>> 0;
    });
    const crc = (buf) => {
        let c = 0xffffffff;
        for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
        return (c ^ 0xffffffff) >>> 0;
    };
    const chunk = (type, data) => {
        const len = Buffer.alloc(4);
        len.writeUInt32BE(data.length);
        const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
        const sum = Buffer.alloc(4);
        sum.writeUInt32BE(crc(body));
        return Buffer.concat([len, body, sum]);
    };
    const head = Buffer.alloc(13);
    head.writeUInt32BE(w, 0);
    head.writeUInt32BE(h, 4);
    head.set([8, 2, 0, 0, 0], 8);  // 8-bit RGB
    const rows = Buffer.alloc((w * 3 + 1) * h, 0x80);
    for (let y = 0; y < h; ++y) rows[y * (w * 3 + 1)] = 0;  // filter "none" on each row
    return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        chunk('IHDR', head), chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// Every case is a page under its own "token", whose event stream sends that case's lines.
const streams = new Map();
const server = http.createServer((req, res) => {
    const m = /^\/overlay\/([a-z0-9]+)\/([^?]*)/.exec(req.url);
    if (!m) { res.writeHead(403, kSecurityHeaders); res.end(); return; }
    const [, key, file] = m;
    const send = (type, body) => {
        res.writeHead(200, { ...kSecurityHeaders, 'Content-Type': type });
        res.end(body);
    };
    if (file === '') {
        const html = fs.readFileSync(path.join(pageDir, 'page.html'), 'utf8');
        send('text/html; charset=utf-8', html.replace('%BASE%', `/overlay/${key}/`));
    } else if (file === 'page.js' || file === 'page.css') {
        send(file.endsWith('.js') ? 'text/javascript' : 'text/css', fs.readFileSync(path.join(pageDir, file)));
    } else if (file === 'overlay.css') {
        send('text/css', '');
    } else if (file.startsWith('pic/strip-')) {
        const [w, h] = file.slice(10).split('.')[0].split('x').map(Number);
        send('image/png', png(w, h));
    } else if (file === 'events' && streams.has(key)) {
        res.writeHead(200, { ...kSecurityHeaders, 'Content-Type': 'text/event-stream; charset=utf-8' });
        let out = 'retry: 2000\n\nevent: reset\ndata: \n\n';
        streams.get(key).forEach((html, i) => { out += `id: 1-${i + 1}\nevent: line\ndata: ${html}\n\n`; });
        res.write(out);  // and stays open, as the program's stream does
    } else {
        res.writeHead(404, kSecurityHeaders);
        res.end();
    }
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const origin = `http://127.0.0.1:${server.address().port}`;
let nextKey = 0;
function caseUrl(lines, query) {
    const key = `case${++nextKey}`;
    streams.set(key, lines);
    return `${origin}/overlay/${key}/${query ? '?' + query : ''}`;
}

const chatLine = (text) =>
    `<div class="qx-line qx-chat" data-kind="chat" data-nick="n"><span class="qx-body">${text}</span></div>`;

const context = await chromium.launchPersistentContext(fs.mkdtempSync(path.join(outDir, 'chromium-')), {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 320, height: 240 },
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
});
const pageErrors = [];
context.on('page', (p) => p.on('pageerror', (e) => pageErrors.push(String(e))));

try {
    // 1. Strips: the frame shown at any time of a loop is the one whose time it is, and it sits at
    // -index * width. Sampled near both ends of every frame's time, over two loops.
    const strips = [
        { frames: 4, w: 10, h: 10, ms: 100 },
        { frames: 2, w: 24, h: 24, ms: 50 },
        { frames: 7, w: 13, h: 9, ms: 80 },
    ];
    for (const s of strips) {
        const img = `<img class="qx-emo qx-strip" src="pic/strip-${s.w * s.frames}x${s.h}.png" alt="表情" ` +
            `data-frames="${s.frames}" data-w="${s.w}" data-h="${s.h}" data-ms="${s.ms}">`;
        const page = await context.newPage();
        await page.goto(caseUrl([chatLine('看' + img)]));
        await page.waitForFunction(() => document.querySelector('img.qx-strip')?.complete, null, { timeout: 10000 });
        const got = await page.evaluate(({ frames, ms }) => {
            const img = document.querySelector('img.qx-strip');
            const animation = img.getAnimations()[0];
            if (!animation) return { error: 'no animation' };
            animation.pause();
            const samples = [];
            for (let loop = 0; loop < 2; ++loop) {
                for (let k = 0; k < frames; ++k) {
                    for (const t of [k * ms + 1, (k + 1) * ms - 1]) {
                        animation.currentTime = loop * frames * ms + t;
                        samples.push({ k, x: parseFloat(getComputedStyle(img).objectPosition) });
                    }
                }
            }
            const box = img.getBoundingClientRect();
            return { samples, width: box.width, height: box.height, shown: getComputedStyle(img).display };
        }, s);
        const name = `a strip of ${s.frames} frames of ${s.w}x${s.h}`;
        if (got.error) {
            fail(`${name}: ${got.error}`);
        } else {
            const wrong = got.samples.filter(({ k, x }) => Math.abs(x + k * s.w) > 0.01);
            if (wrong.length)
                fail(`${name}: frame ${wrong[0].k} drawn at ${wrong[0].x}px, not ${-wrong[0].k * s.w}px ` +
                     `(${wrong.length} of ${got.samples.length} samples off)`);
            if (got.width !== s.w || got.height !== s.h || got.shown === 'none')
                fail(`${name}: shown ${got.width}x${got.height} (${got.shown}), not one frame`);
            if (!wrong.length) console.log(`${name}: every frame at its place, over two loops`);
        }
        await page.close();
    }

    // 2. Alignment: a few lines sit at the top (align=top) or the bottom (align=bottom); many
    // more than fit keep the newest in view, the oldest going off the top either way.
    const many = Array.from({ length: 40 }, (_, i) => chatLine(`第${i + 1}行`));
    const aligns = [
        { align: 'top', lines: 3, first: 'top' },
        { align: 'top', lines: 40, first: 'hidden' },
        { align: 'bottom', lines: 3, first: 'bottom' },
        { align: 'bottom', lines: 40, first: 'hidden' },
    ];
    for (const c of aligns) {
        const page = await context.newPage();
        await page.goto(caseUrl(many.slice(0, c.lines), `align=${c.align}`));
        await page.waitForFunction((n) => document.querySelectorAll('.qx-line').length === n, c.lines,
            { timeout: 10000 });
        const got = await page.evaluate(() => {
            const lines = [...document.querySelectorAll('.qx-line')];
            const box = (e) => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom }; };
            return { first: box(lines[0]), newest: box(lines[lines.length - 1]),
                newestText: lines[lines.length - 1].textContent, height: window.innerHeight };
        });
        const name = `align=${c.align} with ${c.lines} lines`;
        const before = failures.length;
        if (got.newest.top < 0 || got.newest.bottom > got.height)
            fail(`${name}: the newest line "${got.newestText}" is out of view ` +
                 `(${got.newest.top}..${got.newest.bottom} of ${got.height})`);
        if (c.first === 'top' && got.first.top > 16)
            fail(`${name}: the first line starts at ${got.first.top}px, not at the top`);
        if (c.first === 'bottom' && got.newest.bottom < got.height - 16)
            fail(`${name}: the newest line ends at ${got.newest.bottom}px, not at the bottom`);
        if (c.first === 'hidden' && got.first.bottom > 0)
            fail(`${name}: the oldest line is still in view although ${c.lines} lines cannot fit`);
        if (failures.length === before) console.log(`${name}: the newest line in view`);
        if (c.lines === 40) await page.screenshot({ path: path.join(outDir, `align-${c.align}.png`) });
        await page.close();
    }
    if (pageErrors.length) fail(`page errors: ${pageErrors.join(' | ')}`);
} catch (e) {
    fail(`the browser test stopped: ${e.stack || e}`);
} finally {
    await context.close();
    server.closeAllConnections();
    server.close();
}
if (failures.length) process.exit(1);
console.log('PASS: the page draws strips and both alignments right');
