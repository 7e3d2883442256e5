/*
 * Reads a YAML timestamp from left to right in a single pass and returns it as a point in UTC with
 * nanoseconds. A scanner holds the position, and the parser asks it for one piece after another:
 * the date, then optionally a separator, the time, a fraction and a zone. The first piece that
 * does not fit ends the parse with no value, and so does text left over at the end.
 */
#include "platform/yaml/timestamp.h"

#include <chrono>

namespace orx::yaml {

namespace {

// The Take methods move on only when they match. Number may have consumed digits when it fails, so
// a caller has to give up then rather than try another form.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  bool Done() const { return i_ == s_.size(); }
  bool Peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++i_;
    return true;
  }
  bool TakeAny(std::string_view set) {
    if (i_ < s_.size() && set.find(s_[i_]) != std::string_view::npos) {
      ++i_;
      return true;
    }
    return false;
  }
  std::size_t Blanks() {
    std::size_t start = i_;
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    return i_ - start;
  }
  // Between `min` and `max` digits.
  bool Number(std::size_t min, std::size_t max, int* out) {
    // Digits past the maximum stay unread for the next step to trip over: in "20011-01-01" the
    // year takes "2001" and the "-" expected next meets "1".
    std::size_t start = i_;
    int v = 0;
    while (i_ < s_.size() && i_ - start < max && s_[i_] >= '0' && s_[i_] <= '9') v = v * 10 + (s_[i_++] - '0');
    *out = v;
    return i_ - start >= min;
  }
  // Nanoseconds from the digits after a decimal point; digits past the ninth are dropped.
  std::int64_t Fraction() {
    // The first digit is worth 100,000,000 ns and each next one a tenth of that: ".43" gives
    // 400,000,000 + 30,000,000. After nine digits the scale is 0, so further ones are consumed but
    // add nothing.
    std::int64_t ns = 0, scale = 100'000'000;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      ns += (s_[i_++] - '0') * scale;
      scale /= 10;
    }
    return ns;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::optional<text::TimePoint> ParseTimestamp(std::string_view s) {
  using namespace std::chrono;
  Scanner in(s);
  int year = 0, month = 0, day = 0;
  if (!in.Number(4, 4, &year) || !in.Take('-') || !in.Number(1, 2, &month) || !in.Take('-') || !in.Number(1, 2, &day)) {
    return std::nullopt;
  }
  year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                      std::chrono::day(static_cast<unsigned>(day))};
  // Catches dates that the digit counts let through, such as month 13 or February 30.
  if (!date.ok()) return std::nullopt;
  sys_seconds t = sys_days(date);
  if (in.Done()) return text::TimePoint(t);
  // Without a "T" at least one blank has to separate date and time. After a "T" the blanks are not
  // tried, so the hour must follow at once.
  if (!in.TakeAny("Tt") && in.Blanks() == 0) return std::nullopt;
  int hour = 0, minute = 0, second = 0;
  if (!in.Number(1, 2, &hour) || !in.Take(':') || !in.Number(1, 2, &minute) || !in.Take(':') ||
      !in.Number(1, 2, &second) || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  // Second 60 is allowed for leap seconds and carries over: 23:59:60 becomes midnight of the next
  // day.
  t += hours(hour) + minutes(minute) + seconds(second);
  std::int64_t nanos = in.Take('.') ? in.Fraction() : 0;
  in.Blanks();
  if (in.Done() || in.TakeAny("Zz")) {
    // Passes at once when the text ended without a zone; after a "Z" it refuses anything further.
    if (!in.Done()) return std::nullopt;
    return text::TimePoint(t, static_cast<std::int32_t>(nanos));
  }
  // Noted before the sign is consumed, because TakeAny does not tell which character it took.
  bool east = in.Peek('+');
  if (!in.TakeAny("+-")) return std::nullopt;
  int offset_hours = 0, offset_minutes = 0;
  if (!in.Number(1, 2, &offset_hours)) return std::nullopt;
  // The minutes are optional but need their colon: "-5" and "+05:30" pass, while "+0530" leaves
  // "30" unread and fails below.
  if (in.Take(':') && !in.Number(2, 2, &offset_minutes)) return std::nullopt;
  if (!in.Done() || offset_hours > 23 || offset_minutes > 59) return std::nullopt;
  auto offset = hours(offset_hours) + minutes(offset_minutes);
  // Clocks east of UTC run ahead, so their offset is subtracted: 21:59:43 at -5 is 02:59:43 UTC on
  // the next day.
  return text::TimePoint(east ? t - offset : t + offset, static_cast<std::int32_t>(nanos));
}

}  // namespace orx::yaml
