"""What the end-to-end tests read off the page and the fakes they share."""
import harness

# A connection check that finds Hyprland running, and keywords it takes.
RUNNING = {"version": harness.answer("Hyprland 0.45.2 built from branch main\n"), "*": harness.answer("ok")}
# apt-cache knowing no package named hyprland.
NO_APT_PACKAGE = {"apt-cache": {"*": harness.answer(stderr="E: No packages found\n", status=100)}}

STATUS = "const el = document.querySelector('.status-bar'); return el ? [el.textContent, el.className] : null"


def status(app):
    """[text, classes] of the status line, or None while it is hidden."""
    return app.execute(STATUS)


# The first message not yet waited for with the text, from the record of
# everything the line showed; it and the messages before it count as seen.
TAKE_STATUS = """
const w = globalThis.__statusWatch, text = arguments[0];
for (let i = w.taken; i < w.seen.length; i++)
    if (w.seen[i][0] === text) { w.taken = i + 1; return {hit: w.seen[i], seen: []}; }
return {hit: null, seen: w.seen.slice(w.taken).map(s => s[0])};
"""


def wait_status(app, text, timeout=20):
    """Waits until the status line has shown the text since the last
    message waited for; [text, classes] of that message."""
    seen = []

    def shown():
        app.execute(harness.STATUS_WATCH)  # again after a reload of the page
        got = app.execute(TAKE_STATUS, text)
        seen[:] = got["seen"]
        return got["hit"]

    try:
        return harness.wait_until(shown, timeout=timeout, what=f"status line {text!r}")
    except AssertionError as e:
        raise AssertionError(f"{e}; the status line showed {seen!r}") from None


def quiet(app):
    """Waits for the status line to clear and every timer of its messages to
    have run: it sits above the page and moves the page when it comes or
    goes, which could carry a pointer click in flight off its target, and a
    pending timer clears the next message early."""
    app.execute(harness.STATUS_WATCH)
    harness.wait_until(
        lambda: app.execute("return !document.querySelector('.status-bar')"
                            " && performance.now() - globalThis.__statusWatch.last >= 3000"),
        timeout=10, what="the status line to clear")


def open_section(app, section):
    button = app.find(f"button.nav-item[data-section='{section}']")
    # In a low window the navigation scrolls, as a user would scroll it.
    app.execute("arguments[0].scrollIntoView({block: 'nearest'})", button)
    app.click(button)


def picture(app, name):
    """A screenshot once the panel's fade-in has ended."""
    harness.wait_until(lambda: not app.execute("return document.getAnimations().some(a => a.animationName === 'fade-in')"),
                       what="the fade-in")
    return app.screenshot(name)
