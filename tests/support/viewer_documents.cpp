#include "tests/support/viewer_documents.h"

#include <cstdio>

#include "tests/support/render_harness.h"
#include "tests/support/summary_builder.h"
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
