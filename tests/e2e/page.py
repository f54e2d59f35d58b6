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


def wait_status(app, text, timeout=20):
    seen = []

    def shows_text():
        s = status(app)
        if s and (not seen or seen[-1] != s[0]):
            seen.append(s[0])
        return s and s[0] == text and s

    try:
        return harness.wait_until(shows_text, timeout=timeout, what=f"status line {text!r}")
    except AssertionError as e:
        raise AssertionError(f"{e}; the status line showed {seen!r}") from None


def quiet(app):
    """Waits for the status line to clear: it sits above the page and moves
    the page when it comes or goes, which could carry a pointer click in
    flight off its target."""
    harness.wait_until(lambda: status(app) is None, timeout=10, what="the status line to clear")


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
