#include "memoryLimits.h"

#include <cstdio>
#include <cstring>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipSpaces(const char* text) {
  while (isSpace(*text)) ++text;
  return text;
}

// The decimal digits at `text` as a number, saturating at 2^64 - 1; returns
// the first character after them, or null when there is no digit.
const char* parseWhole(const char* text, uint64_t& value) {
  if (!isDigit(*text)) return nullptr;
  value = 0;
  for (; isDigit(*text); ++text) {
    const uint64_t digit = static_cast<uint64_t>(*text - '0');
    value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
  }
  return text;
}

// Whether `token` (of `length` characters) is one of the comma-separated
// words of `list` (which ends at `end`).
bool listHolds(const char* list, const char* end, const char* token) {
  const size_t length = std::strlen(token);
  while (list < end) {
    const char* comma = static_cast<const char*>(std::memchr(list, ',', static_cast<size_t>(end - list)));
    const char* wordEnd = comma != nullptr ? comma : end;
    if (static_cast<size_t>(wordEnd - list) == length && std::strncmp(list, token, length) == 0) return true;
    list = wordEnd + 1;
  }
  return false;
}

// Copies the field at `text` (up to the next space or the end) into `out`,
// undoing the mount table's escapes \ooo; returns the character after the
// field, or null when it does not fit.
const char* copyMountField(const char* text, char* out, size_t size) {
  size_t used = 0;
  while (*text != '\0' && !isSpace(*text)) {
    char c = *text++;
    if (c == '\\' && text[0] >= '0' && text[0] <= '7' && text[1] >= '0' && text[1] <= '7' && text[2] >= '0' &&
        text[2] <= '7') {
      c = static_cast<char>((text[0] - '0') * 64 + (text[1] - '0') * 8 + (text[2] - '0'));
      text += 3;
    }
    if (used + 1 >= size) return nullptr;
    out[used++] = c;
  }
  out[used] = '\0';
  return text;
}

// The field at `text` and where it ends; `text` must not point at a space.
const char* fieldEnd(const char* text) {
  while (*text != '\0' && !isSpace(*text)) ++text;
  return text;
}

bool fieldIs(const char* field, const char* end, const char* word) {
  const size_t length = std::strlen(word);
  return static_cast<size_t>(end - field) == length && std::strncmp(field, word, length) == 0;
}

double gigabytes(double bytes) { return bytes / 1e9; }

}  // namespace

MemoryLimit leastMemoryLimit(const MemoryReadings& readings) {
  const MemoryLimitReading* inOrder[4] = {&readings.physicalMemory, &readings.controlGroup, &readings.addressSpace,
                                          &readings.dataSegment};
  const MemoryLimitKind kinds[4] = {MemoryLimitKind::physicalMemory, MemoryLimitKind::controlGroup,
                                    MemoryLimitKind::addressSpace, MemoryLimitKind::dataSegment};
  MemoryLimit least{MemoryLimitKind::none, 0.0, 0.0, 0.0};
  for (int k = 0; k < 4; ++k) {
    const MemoryLimitReading& reading = *inOrder[k];
    if (!reading.present) continue;
    const double room = reading.limitBytes > reading.usedBytes ? reading.limitBytes - reading.usedBytes : 0.0;
    if (least.kind == MemoryLimitKind::none || room < least.roomBytes)
      least = MemoryLimit{kinds[k], reading.limitBytes, reading.usedBytes, room};
  }
  return least;
}

bool exceedsMemoryLimit(double neededBytes, const MemoryLimit& limit) {
  return limit.kind != MemoryLimitKind::none && neededBytes > limit.roomBytes;
}

void describeMemoryLimit(const MemoryLimit& limit, char* text, size_t size) {
  const double value = limit.limitBytes;
  const double used = limit.usedBytes;
  switch (limit.kind) {
    case MemoryLimitKind::none:
      std::snprintf(text, size, "no limit is known");
      return;
    case MemoryLimitKind::physicalMemory:
      std::snprintf(text, size, "the machine has %.0f bytes (%.1f GB) of physical memory", value, gigabytes(value));
      return;
    case MemoryLimitKind::controlGroup:
      std::snprintf(text, size,
                    "the memory limit of the process's control group (cgroup) is %.0f bytes (%.1f GB), of which "
                    "%.0f bytes (%.1f GB) are in use",
                    value, gigabytes(value), used, gigabytes(used));
      return;
    case MemoryLimitKind::addressSpace:
      std::snprintf(text, size,
                    "the process's address-space limit (RLIMIT_AS, set by ulimit -v) is %.0f bytes (%.1f GB), of "
                    "which %.0f bytes (%.1f GB) are already mapped",
                    value, gigabytes(value), used, gigabytes(used));
      return;
    case MemoryLimitKind::dataSegment:
      std::snprintf(text, size,
                    "the process's data-size limit (RLIMIT_DATA, set by ulimit -d) is %.0f bytes (%.1f GB), of "
                    "which %.0f bytes (%.1f GB) are already in use",
                    value, gigabytes(value), used, gigabytes(used));
      return;
  }
  std::snprintf(text, size, "an unknown limit applies");
}

MemoryLimitReading resourceLimitReading(uint64_t softLimit, bool unlimited, double usedBytes) {
  if (unlimited) return MemoryLimitReading{false, 0.0, 0.0};
  return MemoryLimitReading{true, static_cast<double>(softLimit), usedBytes};
}

bool parseCgroupLimit(const char* text, double& bytes) {
  uint64_t value = 0;
  if (parseWhole(skipSpaces(text), value) == nullptr) return false;  // "max", or not a number
  if (value >= (uint64_t{1} << 62)) return false;                      // no limit in all but name
  bytes = static_cast<double>(value);
  return true;
}

bool parseKeyedValue(const char* line, const char* key, double& value) {
  const size_t length = std::strlen(key);
  if (std::strncmp(line, key, length) != 0) return false;
  const char* text = line + length;
  if (*text == ':') ++text;
  else if (!isSpace(*text)) return false;  // a longer key that starts alike
  uint64_t whole = 0;
  text = parseWhole(skipSpaces(text), whole);
  if (text == nullptr) return false;
  value = static_cast<double>(whole);
  text = skipSpaces(text);
  if (text[0] == 'k' && text[1] == 'B') value *= 1024.0;
  return true;
}

bool parseCgroupMembership(const char* line, CgroupMembership& membership) {
  const char* firstColon = std::strchr(line, ':');
  if (firstColon == nullptr) return false;
  const char* controllers = firstColon + 1;
  const char* secondColon = std::strchr(controllers, ':');
  if (secondColon == nullptr) return false;
  const char* path = secondColon + 1;

  if (controllers == secondColon) {
    // Version 2's single line is "0::<path>".
    if (!(firstColon - line == 1 && line[0] == '0')) return false;
    membership.version = 2;
  } else if (listHolds(controllers, secondColon, "memory")) {
    membership.version = 1;
  } else {
    return false;
  }
  size_t length = std::strlen(path);
  while (length > 0 && isSpace(path[length - 1])) --length;
  if (length == 0 || length >= sizeof membership.path) return false;
  std::memcpy(membership.path, path, length);
  membership.path[length] = '\0';
  return true;
}

bool parseCgroupMount(const char* line, int version, CgroupMount& mount) {
  // mount ID, parent ID, major:minor, root, mount point, options, optional
  // fields..., "-", file system type, source, super options.
  const char* field = skipSpaces(line);
  for (int k = 0; k < 3; ++k) field = skipSpaces(fieldEnd(field));
  const char* rootField = field;
  const char* mountField = skipSpaces(fieldEnd(rootField));
  field = skipSpaces(fieldEnd(mountField));
  while (*field != '\0' && !fieldIs(field, fieldEnd(field), "-")) field = skipSpaces(fieldEnd(field));
  if (*field == '\0') return false;
  const char* type = skipSpaces(fieldEnd(field));
  const char* typeEnd = fieldEnd(type);
  const char* source = skipSpaces(typeEnd);
  const char* options = skipSpaces(fieldEnd(source));
  const char* optionsEnd = fieldEnd(options);

  const bool wanted = version == 2 ? fieldIs(type, typeEnd, "cgroup2")
                                   : fieldIs(type, typeEnd, "cgroup") && listHolds(options, optionsEnd, "memory");
  if (!wanted) return false;
  return copyMountField(rootField, mount.root, sizeof mount.root) != nullptr &&
         copyMountField(mountField, mount.mountPoint, sizeof mount.mountPoint) != nullptr &&
         mount.root[0] == '/' && mount.mountPoint[0] == '/';
}

bool cgroupFolder(const CgroupMount& mount, const char* path, char* folder, size_t size) {
  // A root of "/" shows the whole hierarchy; another root only the part
  // under it, so the path must start with it.
  const size_t rootLength = std::strcmp(mount.root, "/") == 0 ? 0 : std::strlen(mount.root);
  if (std::strncmp(path, mount.root, rootLength) != 0) return false;
  const char* rest = path + rootLength;
  if (*rest != '\0' && *rest != '/') return false;  // "/a/bc" does not lie under "/a/b"
  // A group outside the process's cgroup namespace shows as "/../..."; its
  // files are not to be looked for under the mount.
  if (std::strstr(rest, "/..") != nullptr) return false;
  if (std::strcmp(rest, "/") == 0) rest = "";
  const int written = std::snprintf(folder, size, "%s%s", mount.mountPoint, rest);
  return written > 0 && static_cast<size_t>(written) < size;
}
