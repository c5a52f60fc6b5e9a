// The browser-source page: lines arrive as server-sent events, each one element of escaped HTML
// made by the program. The page keeps the last id it showed and, when the stream breaks (the
// program closed, a room left), tries again with a growing wait, asking for what came after that
// id. While nothing is connected it shows nothing at all.
'use strict';

(function () {
    const params = new URLSearchParams(window.location.search);
    const KINDS = ['chat', 'gift', 'entry', 'gap'];

    function intParam(name, fallback, min, max) {
        const text = params.get(name);
        if (text === null || !/^\d+$/.test(text)) return fallback;
        return Math.min(max, Math.max(min, parseInt(text, 10)));
    }

    const kindsText = params.get('kinds');
    const kinds = new Set(kindsText === null ? KINDS : kindsText.split(',').map((k) => k.trim()));
    // The program's notes about its own link go with the chat.
    if (kinds.has('chat')) kinds.add('gap');
    const fadeSeconds = intParam('fade', 0, 0, 86400);
    const maxLines = intParam('max', 50, 1, 500);
    const fontPx = intParam('font', 0, 6, 200);
    const theme = ['dark', 'light', 'none'].includes(params.get('theme')) ? params.get('theme') : 'dark';
    const align = params.get('align') === 'top' ? 'top' : 'bottom';

    const root = document.documentElement;
    root.classList.add('qx-theme-' + theme, 'qx-align-' + align);
    if (fontPx > 0) root.style.setProperty('--qx-font', fontPx + 'px');

    const list = document.getElementById('qx-lines');
    let lastId = '';
    let source = null;
    let wait = 1000;
    let retryTimer = 0;

    // Strip emoticons carry their frame size; their animation is set from those numbers. The line
    // must be in the page already: an animation made while it sits in the template belongs to the
    // template's document, which has no running timeline, and never moves.
    function animateStrips(element) {
        for (const img of element.querySelectorAll('img.qx-strip')) {
            const frames = parseInt(img.dataset.frames, 10);
            const w = parseInt(img.dataset.w, 10);
            const h = parseInt(img.dataset.h, 10);
            const ms = parseInt(img.dataset.ms, 10) || 100;
            if (!(frames > 1 && w > 0 && h > 0)) continue;
            img.style.width = w + 'px';
            img.style.height = h + 'px';
            // Frame k shows at -k*w for the k-th share of a loop: `frames` steps that jump at the
            // end of each share, towards a position one frame past the last, which is never shown.
            img.animate([{ objectPosition: '0px 0px' }, { objectPosition: -(w * frames) + 'px 0px' }],
                { duration: ms * frames, iterations: Infinity, easing: 'steps(' + frames + ', jump-end)' });
        }
    }

    // A broken picture is hidden rather than shown as a broken-image box.
    function hideBroken(element) {
        for (const img of element.querySelectorAll('img')) {
            img.addEventListener('error', () => { img.style.display = 'none'; });
        }
    }

    function fadeLater(element) {
        if (fadeSeconds <= 0) return;
        setTimeout(() => {
            element.classList.add('qx-fading');
            setTimeout(() => element.remove(), 700);
        }, fadeSeconds * 1000);
    }

    function addLine(html) {
        // The program escapes every room text; a template parses without running anything, and
        // the page's Content-Security-Policy forbids inline script in any case.
        const template = document.createElement('template');
        template.innerHTML = html;
        const element = template.content.firstElementChild;
        if (!element || !element.classList.contains('qx-line')) return;
        if (!kinds.has(element.dataset.kind)) return;
        hideBroken(element);
        list.appendChild(element);
        animateStrips(element);
        while (list.children.length > maxLines) list.firstElementChild.remove();
        fadeLater(element);
    }

    function connect() {
        retryTimer = 0;
        const url = 'events' + (lastId ? '?last=' + encodeURIComponent(lastId) : '');
        source = new EventSource(url);
        source.addEventListener('open', () => { wait = 1000; });
        source.addEventListener('reset', () => { list.replaceChildren(); });
        source.addEventListener('line', (event) => {
            lastId = event.lastEventId;
            addLine(event.data);
        });
        source.addEventListener('error', () => {
            // Our own backoff instead of the browser's fixed retry: up to 30 s between tries.
            source.close();
            source = null;
            if (retryTimer) return;
            const delay = Math.round(wait * (0.5 + Math.random() / 2));
            wait = Math.min(wait * 2, 30000);
            retryTimer = setTimeout(connect, delay);
        });
    }

    window.qxPage = { lastId: () => lastId, connected: () => source !== null && source.readyState === 1 };
    connect();
})();
