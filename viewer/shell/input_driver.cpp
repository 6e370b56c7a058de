#include "viewer/shell/input_driver.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "runtime/console.h"
#include "runtime/file_sets.h"
#include "runtime/file_stream.h"
#include "viewer/render/summary_page.h"
#include "viewer/shell/document.h"
#include "viewer/shell/input_selection.h"
#include "viewer/shell/line_editor.h"

namespace wp::quorvel {
namespace {

// Lines of the usage screen; the key help follows them in UsageText().
constexpr std::size_t kUsageScreenLines = 13;

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string BannerText() {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* memory = ::open_memstream(&data, &size);
  if (memory == nullptr) return {};
  ShowBanner(memory, kBannerTitle, kBannerYears);
  std::fclose(memory);
  std::string text(data, size);
  std::free(data);
  return text;
}

bool NameHasWildcard(const std::string& mask) {
  const PathParts parts = SplitPath(mask);
  return HasWildcard(parts.name + parts.extension);
}

// The end of the run once the terminal has been given back.
int FinishRun(const ViewOutcome& end, const std::vector<std::string>& missing) {
  if (end.kind == ViewOutcome::Kind::kFailed) {
    for (const std::string& line : missing) ShowConsoleLine(line);
    ShowConsoleLine(end.failure.message);
    return end.failure.exit_status;
  }
  // Quit: the banner is the last thing on the screen.
  ShowBanner(stdout, kBannerTitle, kBannerYears);
  std::fflush(stdout);
  for (const std::string& line : missing) ShowConsoleLine(line);
  return missing.empty() ? 0 : 1;
}

ScreenStatus OpenScreen(const Settings& settings, std::unique_ptr<Screen>& screen) {
  ScreenConfig config;
  config.colour_choice = settings.colour_choice;
  config.fixed_rows = FixedRowsRequested();
  std::string reason;
  const ScreenStatus status = Screen::Open(config, screen, reason);
  if (status != ScreenStatus::kReady) {
    ShowConsoleLine(reason);
  }
  return status;
}

}  // namespace

bool StartPrompt(ViewSurface& surface, FileSystem& fs, ViewerState& state,
                 std::string& start_spec) {
  if (!FileSpecPrompt(surface, fs, start_spec, 10, 10)) return false;
  const CheckedSpec checked = CheckFileSpec(fs, start_spec);
  if (!checked.valid) {
    surface.Write(11, 1, std::string(kBadSpec) + start_spec);
    surface.Pause(kMessagePause);
    return false;
  }
  start_spec = checked.mask;
  if (!NameHasWildcard(start_spec)) return true;
  if (AskYesNo(surface, 11, 10, kViewAllQuestion, /*default_yes=*/true) != Answer::kNo) {
    return true;
  }
  state.last_wildcard = start_spec;
  const PickResult picked = surface.PickList(start_spec);
  if (picked.status != PickStatus::kPicked) return false;
  start_spec = picked.name;
  state.settings.pick_lists = true;
  return true;
}

bool InputDriver::ViewNames(std::vector<std::string> names) {
  // The files still to view at each level: a file or specification chosen
  // while viewing opens a level, which ends when its files are done.
  struct Level {
    std::vector<std::string> names;
    std::size_t next = 0;
  };
  std::vector<Level> levels;
  levels.push_back({std::move(names)});
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next >= level.names.size()) {
      levels.pop_back();
      continue;
    }
    const std::string name = level.names[level.next++];
    const ViewOutcome outcome = viewer_.ViewFile(name);
    if (outcome.kind != ViewOutcome::Kind::kLeft) {
      end_ = outcome;
      return false;
    }
    if (state_.next_spec.empty()) continue;
    const std::string spec = std::move(state_.next_spec);
    const std::string list = std::move(state_.picked_from);
    state_.next_spec.clear();
    state_.picked_from.clear();
    if (HasWildcard(spec)) state_.last_wildcard = spec;
    if (!list.empty()) {
      // A pick: the files after it in its list follow it.
      std::vector<std::string> listed = MatchingFiles(fs_, CheckFileSpec(fs_, list));
      const auto at = std::find(listed.begin(), listed.end(), spec);
      if (at != listed.end()) {
        const auto from = static_cast<std::size_t>(at - listed.begin());
        levels.push_back({std::move(listed), from});
        continue;
      }
    }
    levels.push_back({MatchingFiles(fs_, CheckFileSpec(fs_, spec))});
  }
  return true;
}

bool InputDriver::ViewFiles(const std::string& start_spec, std::span<const std::string> specs) {
  if (!start_spec.empty() && !ViewNames(MatchingFiles(fs_, CheckFileSpec(fs_, start_spec)))) {
    return false;
  }
  for (const std::string& spec : specs) {
    CheckedSpec checked = CheckFileSpec(fs_, spec);
    if (!checked.valid) {
      surface_.ShowMessage(std::string(kBadSpec) + spec, true);
      // A file named that is not there is said again once the terminal is
      // given back, and the run ends with status 1.
      if (!HasWildcard(spec)) missing_.push_back(spec + ": " + std::strerror(ENOENT));
      continue;
    }
    if (NameHasWildcard(checked.mask)) {
      state_.last_wildcard = checked.mask;
      if (state_.settings.pick_lists) {
        const PickResult picked = surface_.PickList(state_.last_wildcard);
        if (picked.status != PickStatus::kPicked) continue;
        checked = CheckFileSpec(fs_, picked.name);
      }
    }
    if (!ViewNames(MatchingFiles(fs_, checked))) return false;
  }
  return true;
}

bool InputDriver::ViewStream(ByteReader& stream, std::uint64_t size, const SummaryDate& date) {
  {
    bool ended = false;
    const PipedResult result = DrivePipedInput(stream, [&](std::uint64_t start) {
      PipedVisit visit;
      const ViewOutcome outcome = viewer_.ViewPiped({&stream, size, date, start});
      switch (outcome.kind) {
        case ViewOutcome::Kind::kLeft:
          visit.next_document_offset = outcome.next_document_offset;
          break;
        default:
          end_ = outcome;
          ended = true;
          visit.stop = true;
          break;
      }
      return visit;
    });
    if (ended) return false;
    switch (result.status) {
      case PipedResult::Status::kDone:
        return true;
      case PipedResult::Status::kNoDocument:
        surface_.ShowMessage(kNoWpFilesPiped, true);
        return true;
      case PipedResult::Status::kReadFailed:
        end_.kind = ViewOutcome::Kind::kFailed;
        end_.failure = IoFailure("standard input", result.error);
        return false;
    }
    return true;
  }
}

int RunInteractive(FileSystem& fs, const Settings& settings, std::span<const std::string> specs,
                   bool piped) {
  std::unique_ptr<Screen> screen;
  if (OpenScreen(settings, screen) != ScreenStatus::kReady) return 1;
  ViewOutcome end;
  std::vector<std::string> missing;
  {
    ScreenSurface surface(*screen, fs);
    ViewerState state;
    state.settings = settings;
    state.piped = piped;

    surface.ClearScreen();
    int row = 1;
    for (const std::string& line : Lines(BannerText())) surface.Write(row++, 1, line);
    surface.Pause(kBannerPause);

    std::string start_spec;
    if (!specs.empty() || piped || StartPrompt(surface, fs, state, start_spec)) {
      surface.CreateWindows();
      Viewer viewer(surface, fs, state);
      InputDriver driver(surface, fs, state, viewer);
      if (piped) {
        PipedStream stream = OpenPipedInput();
        switch (stream.status) {
          case PipedStream::Status::kReady: {
            const std::int64_t size = stream.file.Size();
            PositionedReader reader(stream.file.fd());
            if (size < 0) {
              end.kind = ViewOutcome::Kind::kFailed;
              end.failure = IoFailure("standard input", stream.file.last_error());
            } else if (!driver.ViewStream(reader, static_cast<std::uint64_t>(size),
                                          FileDate(stream.file.fd()))) {
              end = driver.end();
            }
            break;
          }
          case PipedStream::Status::kNothingPiped:
            surface.ShowMessage(kNothingPiped, true);
            break;
          case PipedStream::Status::kCopyFailed:
            end.kind = ViewOutcome::Kind::kFailed;
            end.failure = IoFailure("standard input", stream.error);
            break;
        }
      } else if (!driver.ViewFiles(start_spec, specs)) {
        end = driver.end();
      }
      missing = driver.missing();
      missing.insert(missing.end(), state.problems.begin(), state.problems.end());
    }
    screen->DisposeWindows();
  }
  // The terminal is given back before anything is printed on the console.
  screen.reset();
  return FinishRun(end, missing);
}

int ShowHelpScreens(const Settings& settings) {
  const std::vector<std::string> lines = Lines(UsageText());
  {
    std::unique_ptr<Screen> screen;
    if (OpenScreen(settings, screen) != ScreenStatus::kReady) return 1;
    screen->Activate(WindowId::kScreen);
    screen->ClearScreen();
    int row = 1;
    for (std::size_t i = 0; i < lines.size() && i < kUsageScreenLines; ++i) {
      screen->Write(row++, 1, lines[i]);
    }
    screen->Write(row, 1, kPressAnyKey);
    screen->Refresh();
    screen->ReadKey();
  }
  // The key help stays on the console.
  for (std::size_t i = kUsageScreenLines; i < lines.size(); ++i) {
    std::fputs(lines[i].c_str(), stdout);
    std::fputc('\n', stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : errno;
}

}  // namespace wp::quorvel
