"""Finding the rangelib tools and running them as processes.

The plugin computes nothing itself: every figure, default and refusal comes from the tool it
runs. This module finds the tool (the folder set in the provider's settings, the tools shipped
inside the plugin, then PATH), runs it with the arguments the algorithm built, turns its progress
line into Processing progress and its warnings into the log, and turns a failure into a
QgsProcessingException that carries the tool's own message. A cancelled run ends the tool's
process and removes the temporary file it was writing, so that nothing of the run is left.
"""

import glob
import os
import queue
import re
import shutil
import subprocess
import threading

from qgis.core import QgsProcessingException

# The folder inside the plugin that the Windows zip fills with the tools' .exe files.
SHIPPED_TOOLS = os.path.join(os.path.dirname(__file__), "tools")

# Where users get the tools, named in the message for a tool that is not found.
WHERE_TO_GET = (
    "Install rangelib's tools (on Debian and Ubuntu the rangelib package, which puts them on "
    "PATH; on Windows the plugin's Windows zip, which holds them, or the Windows executables of "
    "the rangelib release), or set the folder that holds them in Settings > Options > "
    "Processing > Providers > rangelib."
)

# RangeMetrics' progress line: "RangeMetrics: 3 of 10 files, 0:02 elapsed, about 0:05 left",
# redrawn in place with carriage returns.
PROGRESS_LINE = re.compile(r"^\S+: (\d+) of (\d+) files, ")

# The hint CLI11 adds under a bad option's message; it speaks of the command line, which the
# user of a dialog does not see.
COMMAND_LINE_HINT = "Run with --help for more information."

WARNING_PREFIX = "warning: "


def executable_name(tool):
    return tool + ".exe" if os.name == "nt" else tool


def _is_program(path):
    return os.path.isfile(path) and (os.name == "nt" or os.access(path, os.X_OK))


def find_tool(tool, configured_folder, feedback=None):
    """The path of `tool`: in `configured_folder` (the provider's setting, when set), in the
    plugin's own tools folder, or on PATH, in that order. Raises QgsProcessingException saying
    where it was looked for and where to get it when it is in none of them."""
    name = executable_name(tool)
    if configured_folder:
        path = os.path.join(configured_folder, name)
        if _is_program(path):
            return path
        if feedback is not None:
            feedback.pushWarning(
                "{} is not in the folder set in the rangelib provider's settings ({}): "
                "looking inside the plugin and on PATH".format(name, configured_folder)
            )
    path = os.path.join(SHIPPED_TOOLS, name)
    if _is_program(path):
        return path
    path = shutil.which(name)
    if path:
        return path
    places = []
    if configured_folder:
        places.append("in " + configured_folder)
    places += ["inside the plugin", "on PATH"]
    raise QgsProcessingException(
        "{} was not found ({}). {}".format(name, ", ".join(places), WHERE_TO_GET)
    )


def temporary_files(target, pid):
    """The files a tool of process id `pid` writes while it makes `target`: its output writer
    writes "<stem>.tmp-<pid>-<n><extension>" beside the file (beside the file a symbolic link
    names), and a GeoPackage writer may add "-journal" or "-wal" files to that name."""
    final = os.path.realpath(target)
    stem = os.path.splitext(os.path.basename(final))[0]
    prefix = os.path.join(glob.escape(os.path.dirname(final)), glob.escape(stem))
    return glob.glob("{}.tmp-{}-*".format(prefix, pid))


def _read_lines(stream, sink):
    """Puts every line of `stream` into `sink`, a line ending at a line feed or at a carriage
    return (the progress line is redrawn with carriage returns), then None."""
    pending = b""
    while True:
        chunk = stream.read1(65536) if hasattr(stream, "read1") else stream.read(65536)
        if not chunk:
            break
        pending += chunk
        parts = re.split(rb"\r\n|\r|\n", pending)
        pending = parts.pop()
        for part in parts:
            sink.put(part.decode("utf-8", "replace"))
    if pending:
        sink.put(pending.decode("utf-8", "replace"))
    sink.put(None)


def _stop(process):
    """Ends the tool's process and waits for it, so that its files are closed."""
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def run_tool(tool, path, arguments, feedback, outputs=()):
    """Runs the tool at `path` with `arguments` and returns when it has written its outputs.

    Progress lines set the feedback's progress; "warning: " lines go to the log as warnings; any
    other line of standard error is the tool's message. A status other than 0 raises
    QgsProcessingException with that message, after the status and the message are logged. A
    cancelled run ends the process, removes the temporary files it left beside `outputs` and
    raises QgsProcessingException."""
    command = [path] + [str(argument) for argument in arguments]
    feedback.pushCommandInfo(subprocess.list2cmdline(command))
    options = {}
    if os.name == "nt":
        options["creationflags"] = subprocess.CREATE_NO_WINDOW
    try:
        process = subprocess.Popen(
            command,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
            **options
        )
    except OSError as error:
        raise QgsProcessingException("Cannot start {}: {}".format(path, error.strerror))

    lines = queue.Queue()
    reader = threading.Thread(target=_read_lines, args=(process.stderr, lines), daemon=True)
    reader.start()
    message = []
    cancelled = False
    # The feedback is told from this thread only (the algorithm's), as the lines arrive.
    while True:
        if feedback.isCanceled() and not cancelled:
            cancelled = True
            _stop(process)
        try:
            line = lines.get(timeout=0.05)
        except queue.Empty:
            continue
        if line is None:
            break
        progress = PROGRESS_LINE.match(line)
        if progress and int(progress.group(2)) > 0:
            feedback.setProgress(100.0 * int(progress.group(1)) / int(progress.group(2)))
        elif line.startswith(WARNING_PREFIX):
            feedback.pushWarning(line[len(WARNING_PREFIX) :])
        elif line.strip() and line != COMMAND_LINE_HINT:
            message.append(line)
    reader.join()
    process.stderr.close()
    status = process.wait()

    if cancelled or status != 0:
        # The tool removes its temporary file whenever it fails, but not when it is ended
        # from outside.
        for target in outputs:
            for leftover in temporary_files(target, process.pid):
                try:
                    os.remove(leftover)
                except OSError:
                    pass
    if cancelled:
        feedback.pushInfo("{} was cancelled: nothing was written".format(tool))
        raise QgsProcessingException("{} was cancelled: nothing was written".format(tool))
    text = "\n".join(message)
    if status != 0:
        if not text:
            text = (
                "{} ended with status {} and no message".format(tool, status)
                if status > 0
                else "{} was ended by signal {}".format(tool, -status)
            )
        feedback.pushInfo("{} ended with status {}: {}".format(tool, status, text))
        raise QgsProcessingException(text)
    feedback.pushInfo("{} ended with status 0".format(tool))
    if text:
        feedback.pushInfo(text)
    feedback.setProgress(100)
