#include "viewer/render/screen_page.h"

#include <algorithm>
#include <array>

#include "formats/charset.h"

namespace wp {
namespace {

// `text` cut to `limit` characters, UTF-8 sequences kept whole.
std::string_view CutUtf8(std::string_view text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) {
      if (characters == limit) return text.substr(0, i);
      ++characters;
    }
  }
  return text;
}

}  // namespace

ScreenPage::ScreenPage(int rows, int width, std::uint8_t attribute)
    : rows_(std::clamp(rows, 1, kMaxScreenRows)), width_(std::clamp(width, 1, kMaxPageWidth)) {
  const std::size_t cells = static_cast<std::size_t>(rows_) * static_cast<std::size_t>(width_);
  chars_.assign(cells, U' ');
  attributes_.assign(cells, attribute);
  emphasis_.assign(cells, 0);
  title_.reserve(4 * kPageTitleLength);
  label_.reserve(4 * kPageLabelLength);
}

void ScreenPage::SetTitle(std::string_view title) {
  title_ = CutUtf8(title, kPageTitleLength);
}

void ScreenPage::SetLabel(std::string_view label) {
  label_ = CutUtf8(label, kPageLabelLength);
}

void ClearPage(ScreenPage& page, std::uint8_t attribute) {
  std::fill(page.chars_.begin(), page.chars_.end(), U' ');
  std::fill(page.attributes_.begin(), page.attributes_.end(), attribute);
  std::fill(page.emphasis_.begin(), page.emphasis_.end(), std::uint8_t{0});
  page.title_.clear();
  page.label_.clear();
}

void WriteRow(ScreenPage& page, std::u32string_view text, int& row) {
  if (row >= 1 && row <= page.rows_) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(page.width_));
    std::copy_n(text.begin(), n, page.chars_.begin() + page.Index(row, 1));
  }
  ++row;
}

void WriteRow(ScreenPage& page, std::u32string_view text,
              std::basic_string_view<std::uint8_t> marks, int& row) {
  if (row >= 1 && row <= page.rows_) {
    const std::size_t n = std::min(marks.size(), static_cast<std::size_t>(page.width_));
    std::copy_n(marks.begin(), n, page.emphasis_.begin() + page.Index(row, 1));
  }
  WriteRow(page, text, row);
}

std::basic_string_view<std::uint8_t> ReadMarks(const ScreenPage& page, int row) {
  if (row < 1 || row > page.rows_) return {};
  return std::basic_string_view<std::uint8_t>(page.emphasis_.data() + page.Index(row, 1),
                                              static_cast<std::size_t>(page.width_));
}

void WriteRowCp437(ScreenPage& page, std::string_view text, int& row) {
  std::array<char32_t, kMaxPageWidth> converted{};
  const std::size_t n = std::min(text.size(), converted.size());
  for (std::size_t i = 0; i < n; ++i) {
    converted[i] = Cp437ToUnicode(static_cast<std::uint8_t>(text[i]));
  }
  WriteRow(page, std::u32string_view(converted.data(), n), row);
}

std::u32string_view ReadRow(const ScreenPage& page, int row) {
  if (row < 1 || row > page.rows_) return {};
  return std::u32string_view(page.chars_.data() + page.Index(row, 1),
                             static_cast<std::size_t>(page.width_));
}

void MarkRow(ScreenPage& page, int row, std::u32string_view text, std::uint8_t attribute) {
  if (row < 1 || row > page.rows_) return;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(page.width_));
  const std::size_t at = page.Index(row, 1);
  std::copy_n(text.begin(), n, page.chars_.begin() + at);
  std::fill_n(page.attributes_.begin() + at, n, attribute);
}

void AppendTrimmedUtf8(std::u32string_view text, std::string& out) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == U' ') --end;
  for (std::size_t i = 0; i < end; ++i) AppendUtf8(out, text[i]);
}

}  // namespace wp
