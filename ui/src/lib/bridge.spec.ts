import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke, listen, listenBatches, openUrl } from './bridge';

interface Sent {
    url: string;
    method: string;
    contentType: string | null;
    args: unknown;
}

// A shell that answers each call from a table by command name.
function fakeShell(answers: Record<string, (args: any) => Response | Promise<Response>>) {
    const sent: Sent[] = [];
    const fetchFake = vi.fn(async (url: string, init: RequestInit) => {
        const args = JSON.parse(String(init.body));
        sent.push({
            url,
            method: String(init.method),
            contentType: new Headers(init.headers).get('Content-Type'),
            args,
        });
        const cmd = decodeURIComponent(url.slice('tarnvik://localhost/__ipc/'.length));
        const answer = answers[cmd];
        if (!answer) return json({ ok: false, value: `Command ${cmd} not found` });
        return answer(args);
    });
    vi.stubGlobal('fetch', fetchFake);
    return sent;
}

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

type Receiver = { deliver(batchJson: string): Promise<void> };
const receiver = () => (globalThis as unknown as { __tarnvikEvents?: Receiver }).__tarnvikEvents;
/** One batch as the shell sends it: runs of [handler ids, payloads]. */
const deliver = (...runs: [number[], unknown[]][]) => receiver()!.deliver(JSON.stringify(runs));

afterEach(() => {
    vi.unstubAllGlobals();
});

describe('invoke', () => {
    it('posts the JSON arguments to the command path', async () => {
        const sent = fakeShell({ 'write_config': () => json({ ok: true, value: null }) });
        await invoke('write_config', { content: 'gaps_in = 5\n' });
        await invoke('shell:event.listen' as string, { event: 'x', handler: 1 }).catch(() => {});
        expect(sent[0]).toEqual({
            url: 'tarnvik://localhost/__ipc/write_config',
            method: 'POST',
            contentType: 'application/json',
            args: { content: 'gaps_in = 5\n' },
        });
        expect(sent[1].url).toBe('tarnvik://localhost/__ipc/shell%3Aevent.listen');
    });

    it('sends an empty object when there are no arguments', async () => {
        const sent = fakeShell({ get_system_info: () => json({ ok: true, value: { distro_id: 'debian' } }) });
        await expect(invoke('get_system_info')).resolves.toEqual({ distro_id: 'debian' });
        expect(sent[0].args).toEqual({});
    });

    it.each([
        ['a text', { ok: true, value: 'Hyprland 0.45.0\n' }, 'Hyprland 0.45.0\n'],
        ['false', { ok: true, value: false }, false],
        ['null', { ok: true, value: null }, null],
        ['a missing value as null', { ok: true }, null],
    ])('resolves with %s', async (_what, body, expected) => {
        fakeShell({ c: () => json(body) });
        await expect(invoke('c')).resolves.toEqual(expected);
    });

    it.each([
        ['the refusal text', json({ ok: false, value: 'Command Read_Config not found' }), 'Command Read_Config not found'],
        ['a gate refusal', json({ ok: false, value: 'the caller is not the embedded page' }, 403),
            'the caller is not the embedded page'],
        ['a refusal that is not a text, as JSON', json({ ok: false, value: { code: 1 } }), '{"code":1}'],
        ['an answer that is not JSON', new Response('Not Found', { status: 404 }),
            'Command c got an answer that is not JSON (status 404)'],
    ])('rejects with %s', async (_what, response, text) => {
        fakeShell({ c: () => response });
        await expect(invoke('c')).rejects.toBe(text);
    });

    it('rejects with a text when the request cannot be sent', async () => {
        vi.stubGlobal('fetch', vi.fn(async () => { throw new TypeError('Load failed'); }));
        await expect(invoke('read_config')).rejects.toBe('Command read_config could not be sent: Load failed');
    });
});

describe('listen', () => {
    let nextId: number;
    let sent: Sent[];

    beforeEach(() => {
        nextId = 100;
        sent = fakeShell({
            'shell:event.listen': () => json({ ok: true, value: nextId++ }),
            'shell:event.unlisten': () => json({ ok: true, value: null }),
        });
    });

    it('delivers each payload to its handler until unlisten', async () => {
        const a: unknown[] = [];
        const b: unknown[] = [];
        const stopA = await listen('install-log', p => a.push(p));
        await listen('install-log', p => b.push(p));
        const [ha, hb] = sent.map(s => (s.args as { handler: number }).handler);
        expect(ha).not.toBe(hb);
        expect(sent.map(s => (s.args as { event: string }).event)).toEqual(['install-log', 'install-log']);

        deliver([[ha, hb], ['line "one"']]);
        expect(a).toEqual(['line "one"']);
        expect(b).toEqual(['line "one"']);

        await stopA();
        expect(sent[2].url).toBe('tarnvik://localhost/__ipc/shell%3Aevent.unlisten');
        expect(sent[2].args).toEqual({ event: 'install-log', id: 100 });
        deliver([[ha, hb], ['line two']]);
        expect(a).toEqual(['line "one"']);
        expect(b).toEqual(['line "one"', 'line two']);

        await stopA();
        expect(sent).toHaveLength(3);
    });

    it('takes an event that arrives before the subscription is answered', async () => {
        const got: unknown[] = [];
        let release!: () => void;
        sent = fakeShell({
            'shell:event.listen': args => new Promise<Response>(ok => {
                // The shell has registered the handler and sends an event at once.
                deliver([[args.handler], ['early']]);
                release = () => ok(json({ ok: true, value: 1 }));
            }),
        });
        const pending = listen('install-progress', p => got.push(p));
        await vi.waitFor(() => expect(release).toBeTypeOf('function'));
        release();
        await pending;
        expect(got).toEqual(['early']);
    });

    it('keeps no handler when the subscription is refused', async () => {
        let handler = 0;
        fakeShell({
            'shell:event.listen': args => {
                handler = args.handler;
                return json({ ok: false, value: 'invalid args `event`' });
            },
        });
        const got: unknown[] = [];
        await expect(listen('bad name', p => got.push(p))).rejects.toBe('invalid args `event`');
        deliver([[handler], ['x']]);
        expect(got).toEqual([]);
    });

    it('ignores payloads for unknown handlers and batches that are not JSON runs', async () => {
        const got: unknown[] = [];
        await listen('e', p => got.push(p));
        const h = (sent[0].args as { handler: number }).handler;
        deliver([[h + 1000], ['nobody']]);
        receiver()!.deliver('not json');
        receiver()!.deliver(JSON.stringify({ runs: [[[h], ['not an array of runs']]] }));
        receiver()!.deliver(JSON.stringify([[h, ['no handler list']], 'not a run', [[h], 'no payload list']]));
        deliver([[h], [{ n: 1 }]]);
        expect(got).toEqual([{ n: 1 }]);
    });

    it('keeps delivering after a handler throws', async () => {
        const got: unknown[] = [];
        const error = vi.spyOn(console, 'error').mockImplementation(() => {});
        await listen('e', () => { throw new Error('boom'); });
        await listen('e', p => got.push(p));
        const [h1, h2] = sent.map(s => (s.args as { handler: number }).handler);
        deliver([[h1, h2], ['a', 'b']]);
        expect(got).toEqual(['a', 'b']);
        expect(error).toHaveBeenCalled();
        error.mockRestore();
    });
});

describe('batches', () => {
    let sent: Sent[];

    beforeEach(() => {
        let nextId = 1;
        sent = fakeShell({ 'shell:event.listen': () => json({ ok: true, value: nextId++ }) });
    });
    const handlerOf = (i: number) => (sent[i].args as { handler: number }).handler;

    it('hands a batch handler each run at once, in the order the events came', async () => {
        const seen: unknown[] = [];
        await listenBatches('install-log', ps => seen.push(['log', ps]));
        await listen('install-progress', p => seen.push(['progress', p]));
        const [log, progress] = [handlerOf(0), handlerOf(1)];
        deliver([[log], ['1', '2']], [[progress], ['Building...', 'Built']], [[log], ['3']]);
        expect(seen).toEqual([['log', ['1', '2']], ['progress', 'Building...'], ['progress', 'Built'], ['log', ['3']]]);
    });

    it('asks the shell to leave out all but the last payloads only when told to', async () => {
        const seen: unknown[] = [];
        await listenBatches('install-log', (ps, skipped) => seen.push([ps, skipped]), 50);
        await listenBatches('install-log', (ps, skipped) => seen.push([ps, skipped]));
        expect(sent.map(s => s.args)).toEqual([
            { event: 'install-log', handler: handlerOf(0), last: 50 },
            { event: 'install-log', handler: handlerOf(1) },
        ]);
        receiver()!.deliver(JSON.stringify([[[handlerOf(0)], ['951', '952'], 950], [[handlerOf(1)], ['x']]]));
        expect(seen).toEqual([[['951', '952'], 950], [['x'], 0]]);
    });

    it('gives each handler of a run a list of its own', async () => {
        const seen: unknown[][] = [];
        await listenBatches('install-log', ps => { ps.push('added by the first'); seen.push(ps); });
        await listenBatches('install-log', ps => seen.push(ps));
        deliver([[handlerOf(0), handlerOf(1)], ['a', 'b']]);
        expect(seen).toEqual([['a', 'b', 'added by the first'], ['a', 'b']]);
    });

    it('lets the shell send the next batch only once the page has drawn', async () => {
        let frame!: () => void;
        vi.stubGlobal('requestAnimationFrame', (f: () => void) => { frame = f; return 1; });
        vi.useFakeTimers();
        try {
            const seen: unknown[] = [];
            await listenBatches('install-log', ps => seen.push(...ps));
            let settled = false;
            void receiver()!.deliver(JSON.stringify([[[handlerOf(0)], ['a']]])).then(() => { settled = true; });
            expect(seen).toEqual(['a']);
            await vi.advanceTimersByTimeAsync(50);
            expect(settled).toBe(false);
            frame();
            await vi.advanceTimersByTimeAsync(0);
            expect(settled).toBe(true);

            // A window that draws nothing (hidden) holds the next batch back only so long.
            settled = false;
            void receiver()!.deliver(JSON.stringify([[[handlerOf(0)], ['b']]])).then(() => { settled = true; });
            await vi.advanceTimersByTimeAsync(99);
            expect(settled).toBe(false);
            await vi.advanceTimersByTimeAsync(1);
            expect(settled).toBe(true);
        } finally {
            vi.useRealTimers();
        }
    });

    it('goes on with the next handler and run after a handler throws', async () => {
        const error = vi.spyOn(console, 'error').mockImplementation(() => {});
        const seen: unknown[] = [];
        await listenBatches('e', () => { throw new Error('boom'); });
        await listenBatches('e', ps => seen.push(...ps));
        deliver([[handlerOf(0), handlerOf(1)], ['a']], [[handlerOf(0), handlerOf(1)], ['b']]);
        expect(seen).toEqual(['a', 'b']);
        expect(error).toHaveBeenCalledTimes(2);
        error.mockRestore();
    });
});

describe('openUrl', () => {
    it('asks the shell to open the address', async () => {
        const sent = fakeShell({ 'ext:opener.open_url': () => json({ ok: true, value: null }) });
        await openUrl('https://wiki.hypr.land/Getting-Started/Installation/');
        expect(sent[0].url).toBe('tarnvik://localhost/__ipc/ext%3Aopener.open_url');
        expect(sent[0].args).toEqual({ url: 'https://wiki.hypr.land/Getting-Started/Installation/' });
    });

    it('passes a refusal on', async () => {
        fakeShell({ 'ext:opener.open_url': () => json({ ok: false, value: 'Not allowed to open file:///x' }) });
        await expect(openUrl('file:///x')).rejects.toBe('Not allowed to open file:///x');
    });
});
