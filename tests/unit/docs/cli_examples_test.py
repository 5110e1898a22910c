#!/usr/bin/python3
"""The titlesmith-cli lines of README.md and docs/guide-ja.md, run as a reader
would run them.

Every line of a fenced code block that begins with "titlesmith-cli" is taken:
 - a synopsis (it holds "[" or a placeholder such as GUIDE.pdf, N, RECORDING...)
   may name only options its command takes, and must name every option the
   command's usage names (--help and -h aside);
 - an example is run, in the order the page gives, in a folder of its own
   holding the sample guide 401.pdf, with the journals in that folder too.
   Before each `run` the folder's WAV and MP3 files make way for fresh
   recordings rec001.wav .. rec003.wav, written at one instant.
   Its exit code and output are checked against what the page says of it.

Each page's examples are listed below with their checks, in the page's order:
an example added to a page without a check here, or a check whose example
has gone, fails the test.

usage: cli_examples_test.py TITLESMITH_CLI WRITE_SAMPLE_GUIDE README.md guide-ja.md
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time
import wave

CLI, WRITE_GUIDE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
PAGES = sys.argv[3:]

# The sample guide's hour 3, from its first track: the names the list shows.
HOUR3 = ["青山カルテット - Take Five", "森下トリオ - 枯葉", "Yoko Hayashi - Misty",
         "ビッグバンド東京 - A列車で行こう", "三浦 玲 Quintet - My Favorite Things",
         "北村ゆかり - いつか王子様が", "The Blue Notes - 朝日のようにさわやかに"]
TRACKS = 18  # the sample guide's tracks: the list holds every one, looping
RECORDINGS = ["rec001.wav", "rec002.wav", "rec003.wav"]
DONE = "変換は全て正常に終了しました"

failures = []


def fail(page, command, why):
    failures.append(f"{os.path.basename(page)}: {command}\n    {why}")


# ---- reading the pages --------------------------------------------------------

def cli_lines(page):
    """The titlesmith-cli lines of the page's code blocks, comments cut off and
    continuation lines joined."""
    lines, in_block, current = [], False, None
    with open(page, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("```"):
                in_block = not in_block
                if current:
                    lines.append(current)
                current = None
                continue
            if not in_block:
                continue
            text = line.split("#", 1)[0].rstrip()
            if text.startswith("titlesmith-cli"):
                if current:
                    lines.append(current)
                current = " ".join(text.split())
            elif current and line[:1].isspace() and text.strip():
                current += " " + " ".join(text.split())
            else:
                if current:
                    lines.append(current)
                current = None
    if current:
        lines.append(current)
    return lines


PLACEHOLDER = re.compile(r"^[A-Z][A-Z0-9_]*(\.[a-z0-9]+|\.\.\.)?$")


def is_synopsis(line):
    return "[" in line or any(PLACEHOLDER.match(t.strip("()|")) for t in line.split()[1:])


def options_of(text):
    return set(re.findall(r"(?<![\w-])(--?[a-z][a-z0-9-]*)", text)) - {"--help", "-h"}


def usages():
    """Each command of `titlesmith-cli --help`: (options of its usage lines,
    options named anywhere in its text)."""
    out = subprocess.run([CLI, "--help"], capture_output=True, text=True, check=True).stdout
    commands, name, in_usage = {}, None, False
    for line in out.split("Commands:", 1)[1].splitlines():
        m = re.match(r"^  ([a-z]+)(.*)$", line)
        if m:
            name, in_usage = m.group(1), True
            usage = re.split(r"\s{3,}", m.group(2), maxsplit=1)
            commands[name] = [options_of(usage[0]), options_of(line)]
            if len(usage) > 1:
                in_usage = False
            continue
        if name is None:
            continue
        if in_usage and re.match(r"^\s+[\[(]", line):
            commands[name][0] |= options_of(line)
        else:
            in_usage = False
        commands[name][1] |= options_of(line)
    return commands


def check_synopsis(page, line, commands):
    words = line.split()
    command = words[1] if len(words) > 1 else ""
    if command not in commands:
        fail(page, line, f"no command {command!r} in titlesmith-cli --help")
        return
    in_usage, named = commands[command]
    documented = options_of(line)
    if documented - named:
        fail(page, line, f"options the command does not take: {sorted(documented - named)}")
    if in_usage - documented:
        fail(page, line, f"options of the command's usage the page leaves out: {sorted(in_usage - documented)}")


# ---- running the examples ------------------------------------------------------

def write_recordings(folder):
    # One instant for all: the automatic import reads the files' hours.
    now = time.time()
    for name in RECORDINGS:
        with wave.open(os.path.join(folder, name), "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(44100)
            w.writeframes(b"\0\0\1\0" * 22050)
        os.utime(os.path.join(folder, name), (now, now))


def renamed(folder, count, ext):
    return [f"{folder}/{RECORDINGS[i]} -> {folder}/{HOUR3[i]}{ext}" for i in range(count)]


def expect(got, want, what):
    return None if got == want else f"{what}: expected {want!r}, got {got!r}"


def names_lines(separator):
    def check(folder, r, out):
        if len(out) != TRACKS:
            return f"{TRACKS} names expected, got {len(out)}"
        return expect(out[:len(HOUR3)], [n.replace(" - ", f" {separator} ") + ".wav" for n in HOUR3],
                      "the names of hour 3")
    return check


def renames(count):
    def check(folder, r, out):
        problem = expect(out, renamed(folder, count, ".wav") + [DONE], "the lines")
        if problem:
            return problem
        for i in range(count):
            if os.path.exists(os.path.join(folder, RECORDINGS[i])):
                return f"{RECORDINGS[i]} is still there"
            if not os.path.isfile(os.path.join(folder, HOUR3[i] + ".wav")):
                return f"{HOUR3[i]}.wav is not there"
        return None
    return check


def plan_only(folder, r, out):
    problem = expect(out, renamed(folder, len(RECORDINGS), ".wav"), "the plan")
    if problem:
        return problem
    if any(not os.path.exists(os.path.join(folder, n)) for n in RECORDINGS):
        return "a dry run changed the recordings"
    return None


def id3_encodes(folder, r, out):
    problem = expect(out, renamed(folder, len(RECORDINGS), ".mp3") + [DONE], "the lines")
    if problem:
        return problem
    for i in range(len(RECORDINGS)):
        with open(os.path.join(folder, HOUR3[i] + ".mp3"), "rb") as f:
            if f.read(3) != b"ID3":
                return f"{HOUR3[i]}.mp3 is no MP3 file with an ID3 tag"
        if not os.path.exists(os.path.join(folder, RECORDINGS[i])):
            return f"{RECORDINGS[i]} was deleted without --delete-source"
    return None


def run_list(counts):
    def check(folder, r, out):
        runs = [line for line in out if re.search(r" \d+ items ", line)]
        if len(runs) != len(counts):
            return f"{len(counts)} runs expected, got {out!r}"
        for line, count in zip(runs, counts):
            if f" {count} items " not in line or "not undone" not in line:
                return f"expected a run of {count} items not undone, got {line!r}"
        return None
    return check


def undone_encodes(folder, r, out):
    if out[-1:] != [f"元に戻しました ({len(RECORDINGS)} 件)"]:
        return f"the summary: got {out[-1:]!r}"
    gone = [n for n in HOUR3[:len(RECORDINGS)] if os.path.exists(os.path.join(folder, n + ".mp3"))]
    return f"MP3 files left: {gone}" if gone else None


def undone_renames(folder, r, out):
    if out[-1:] != [f"元に戻しました ({len(RECORDINGS)} 件)"]:
        return f"the summary: got {out[-1:]!r}"
    missing = [n for n in RECORDINGS if not os.path.exists(os.path.join(folder, n))]
    return f"recordings not back: {missing}" if missing else None


def version(folder, r, out):
    return None if len(out) == 1 and out[0].startswith("titlesmith-cli ") else f"got {out!r}"


def json_table(folder, r, out):
    import json
    table = json.loads("\n".join(out))
    if len(table["tracks"]) != TRACKS or len(table["hours"]) != 3:
        return f"{TRACKS} tracks in 3 hours expected, got {len(table['tracks'])} in {len(table['hours'])}"
    return None


# Per page, in the page's order: (example, exit code, check of the folder,
# the exit code and stdout's lines).
EXAMPLES = {
    "README.md": [
        ("titlesmith-cli names 401.pdf --hour 3", 0, names_lines("-")),
        ("titlesmith-cli run 401.pdf --hour 3 rec001.wav rec002.wav", 0, renames(2)),
        ("titlesmith-cli run 401.pdf --hour 3 --auto rec001.wav --encode library --id3 --jobs 2", 0, id3_encodes),
        ("titlesmith-cli undo --list", 0, run_list([3, 2])),
        ("titlesmith-cli undo", 0, undone_encodes),
    ],
    "guide-ja.md": [
        ("titlesmith-cli --version", 0, version),
        ("titlesmith-cli guide 401.pdf", 0, json_table),
        ("titlesmith-cli names 401.pdf --hour 3 --separator /", 0, names_lines("／")),
        ("titlesmith-cli run 401.pdf --hour 3 --dry-run --auto rec001.wav", 0, plan_only),
        ("titlesmith-cli run 401.pdf --hour 3 --auto rec001.wav", 0, renames(3)),
        ("titlesmith-cli undo --list", 0, run_list([3])),
        ("titlesmith-cli undo", 0, undone_renames),
    ],
}


def run_examples(page, examples):
    want = EXAMPLES.get(os.path.basename(page))
    if want is None:
        fail(page, "-", "no examples are listed for this page in the test")
        return
    if [w[0] for w in want] != examples:
        fail(page, "-", "the page's examples are not the ones this test checks:\n      page: "
             + "\n            ".join(examples) + "\n      test: " + "\n            ".join(w[0] for w in want))
        return
    with tempfile.TemporaryDirectory(prefix="cli-examples-") as folder:
        folder = os.path.realpath(folder)
        subprocess.run([WRITE_GUIDE, os.path.join(folder, "401.pdf")], check=True)
        env = dict(os.environ, XDG_STATE_HOME=os.path.join(folder, "state"), LC_ALL="C.UTF-8")
        for command, code, check in want:
            args = shlex.split(command)
            if args[1] == "run":
                for name in os.listdir(folder):
                    if name.endswith((".wav", ".mp3")):
                        os.remove(os.path.join(folder, name))
                write_recordings(folder)
            r = subprocess.run([CLI] + args[1:], cwd=folder, env=env, capture_output=True, text=True,
                               timeout=120)
            if r.returncode != code:
                fail(page, command, f"exit {r.returncode}, documented {code}; stderr: {r.stderr.strip()}")
                continue
            problem = check(folder, r, r.stdout.splitlines())
            if problem:
                fail(page, command, problem + (f"; stderr: {r.stderr.strip()}" if r.stderr.strip() else ""))


def main():
    commands = usages()
    total = 0
    for page in PAGES:
        lines = cli_lines(page)
        examples = [line for line in lines if not is_synopsis(line)]
        for line in lines:
            if is_synopsis(line):
                check_synopsis(page, line, commands)
        run_examples(page, examples)
        total += len(lines)
    if total == 0:
        failures.append("no titlesmith-cli lines found in " + ", ".join(PAGES))
    for f in failures:
        print("FAIL " + f)
    print(f"{total} titlesmith-cli lines read, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
