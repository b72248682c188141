# Makes the Debian changelog from CHANGELOG.md, so the entries are kept in one
# place: each release ("## [1.1] - 2027-01-03") becomes an entry of version
# 1.1-REVISION, its text a first item, each group ("### Added") an item with
# the group's entries below it, rewrapped to 79 columns; backquotes and link
# targets are left out. A heading without a date (Unreleased) is passed over.
#
#   awk -v package=vorn -v revision=1 -v maintainer='Name <address>' \
#       -f debian_changelog.awk CHANGELOG.md > changelog.Debian

BEGIN {
  width = 79
  in_release = 0
  count = 0
}

# The day of the week of a date, for the trailer line (Sakamoto's method).
function weekday(year, month, day,    offsets, names) {
  split("0 3 2 5 0 3 5 1 4 6 2 4", offsets, " ")
  split("Sun Mon Tue Wed Thu Fri Sat", names, " ")
  if (month < 3) year -= 1
  return names[(year + int(year / 4) - int(year / 100) + int(year / 400) + offsets[month] + day) % 7 + 1]
}

function plain(text,    link) {
  gsub(/`/, "", text)
  # [text](target) as text
  while (match(text, /\[[^]]*\]\([^)]*\)/)) {
    link = substr(text, RSTART, RLENGTH)
    sub(/\]\(.*$/, "", link)
    text = substr(text, 1, RSTART - 1) substr(link, 2) substr(text, RSTART + RLENGTH)
  }
  return text
}

# `text` after `first` on its first line and `rest` on the others.
function wrapped(text, first, rest,    words, n, i, line, out) {
  n = split(text, words, " ")
  line = first
  out = ""
  for (i = 1; i <= n; ++i) {
    if (line != first && line != rest && length(line) + 1 + length(words[i]) > width) {
      out = out line "\n"
      line = rest
    }
    line = (line == first || line == rest) ? line words[i] : line " " words[i]
  }
  return out line "\n"
}

# The text gathered for the item or paragraph that ends here.
function flush() {
  if (pending == "") return
  if (pending_kind == "item") {
    body = body wrapped(plain(pending), "    - ", "      ")
  } else {
    body = body wrapped(plain(pending), "  * ", "    ")
  }
  pending = ""
}

function finish_release() {
  flush()
  if (!in_release) return
  if (count++ > 0) printf "\n"
  printf "%s (%s-%s) unstable; urgency=medium\n\n", package, version, revision
  printf "%s", body
  printf "\n -- %s  %s, %02d %s %04d 12:00:00 +0000\n", maintainer, weekday(year, month, day), day,
         month_names[month], year
  in_release = 0
}

/^## / {
  finish_release()
  if (match($0, /^## \[[^]]+\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/)) {
    version = $0
    sub(/^## \[/, "", version)
    sub(/\].*$/, "", version)
    date = $0
    sub(/^.* - /, "", date)
    year = substr(date, 1, 4) + 0
    month = substr(date, 6, 2) + 0
    day = substr(date, 9, 2) + 0
    split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", month_names, " ")
    in_release = 1
    body = ""
  }
  next
}

!in_release { next }

/^### / {
  flush()
  group = $0
  sub(/^### */, "", group)
  body = body "  * " group ":\n"
  next
}

/^- / {
  flush()
  pending = substr($0, 3)
  pending_kind = "item"
  next
}

/^[ \t]*$/ {
  flush()
  next
}

{
  line = $0
  sub(/^[ \t]+/, "", line)
  if (pending == "") {
    pending = line
    pending_kind = "text"
  } else {
    pending = pending " " line
  }
}

END {
  finish_release()
}
