"""The exceptions of the package."""


class Error(Exception):
    """A failure reported by the plug-in or the host: ``code`` is the host
    code, ``message`` its text (may be empty), ``path`` the file if known."""

    def __init__(self, code, message="", path=None):
        super().__init__(code, message)
        self.code = int(code)
        self.message = message
        self.path = path

    def __str__(self):
        text = self.message or "the plug-in reported a failure"
        where = f"{self.path}: " if self.path else ""
        return f"{where}{text} (host code {self.code})"


class FormatError(Error):
    """The plug-in refused a file: it is not a measurement file, or holds
    content the plug-in cannot use."""
