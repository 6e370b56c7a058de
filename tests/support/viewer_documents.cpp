#include "tests/support/viewer_documents.h"

#include <cstdio>

#include "formats/bytes.h"
#include "formats/index_area.h"
#include "tests/support/note_box_builder.h"
#include "tests/support/render_harness.h"
#include "tests/support/summary_builder.h"
#include "tests/support/text_codes.h"
#include "tests/support/wp_builder.h"

namespace wptest {

std::string NumberedLine(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "Line %04d", n);
  return text;
}

wp::Bytes NumberedLinesDocument(int lines, std::string_view summary,
                                const std::function<std::string(int)>& text) {
  Wp6Builder doc;
  if (!summary.empty()) {
    constexpr std::uint16_t kDescriptiveName = 17;
    doc.Add(0x12, SummaryRecord(kDescriptiveName, "Descriptive Name", SummaryText(summary)));
  }
  std::string body;
  for (int n = 1; n <= lines; ++n) {
    body += text ? text(n) : NumberedLine(n);
    body += '\n';
  }
  doc.Document(Wp6Text(body));
  return doc.Build();
}

wp::Bytes ParagraphsDocument(int paragraphs, int words) {
  std::string body;
  int word = 0;
  for (int p = 0; p < paragraphs; ++p) {
    for (int w = 0; w < words; ++w) {
      char text[16];
      std::snprintf(text, sizeof text, "w%04d", ++word);
      if (w > 0) body += ' ';
      body += text;
    }
    body += "\n\n";
  }
  Wp6Builder doc;
  doc.Document(Wp6Text(body));
  return doc.Build();
}

std::string FirstWord(const std::string& row) {
  const std::size_t at = row.find('w');
  return at == std::string::npos ? std::string() : row.substr(at, 5);
}

wp::Bytes PrintedPagesDocument(int roman, int arabic, int lines) {
  const auto number_code = [](std::int16_t value) {
    wp::Bytes data(8, 0);
    wp::AppendLe16(data, static_cast<std::uint16_t>(value));
    return Wp6Variable(0xD8, 2, data);
  };
  const auto style_code = [](std::uint8_t style) {
    wp::Bytes data(4, 0);
    data.push_back(style);
    data.push_back(0);
    return Wp6Variable(0xD9, 2, data);
  };
  constexpr std::uint8_t kLowerRoman = 3;
  constexpr std::uint8_t kArabic = 0;
  const wp::Bytes hard_page = Wp6Variable(0xD0, 0x06, wp::Bytes(2, 0));
  wp::Bytes text = Concat({style_code(kLowerRoman), number_code(1)});
  const char* const kRoman[] = {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x"};
  for (int page = 0; page < roman + arabic; ++page) {
    if (page > 0) text = Concat({text, hard_page});
    if (page == roman) text = Concat({text, style_code(kArabic), number_code(1)});
    const std::string name = page < roman ? kRoman[page % 10] : std::to_string(page - roman + 1);
    std::string body;
    for (int n = 1; n <= lines; ++n)
      body += "Printed " + name + " line " + std::to_string(n) + "\n";
    text = Concat({text, Wp6Text(body)});
  }
  Wp6Builder doc;
  doc.Document(text);
  return doc.Build();
}

wp::Bytes HeaderDocument(int lines, std::string_view header) {
  Wp6Builder doc;
  const int packet = doc.Add(wp::kPacketEmbeddedText, Wp6TextPacketData(Wp6Text(header)));
  std::string body;
  for (int n = 1; n <= lines; ++n) body += NumberedLine(n) + "\n";
  doc.Document(Concat({Wp6Section(0xD6, 0, static_cast<std::uint16_t>(packet)), Wp6Text(body)}));
  return doc.Build();
}

std::string NumberedTextLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "line %03d of the plain text\n", i);
    text += line;
  }
  return text;
}

}  // namespace wptest
