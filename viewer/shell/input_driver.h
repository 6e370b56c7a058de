// quorvel on the terminal: start-up on the screen (banner, the start
// prompt when nothing is named), the input driver that hands every named,
// picked or piped document to the viewer, and the two ways out: Quit, with
// the banner again on the console once the terminal is restored, and a
// fatal or input/output error, whose line is printed only after that.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "runtime/file_system.h"
#include "viewer/shell/options.h"
#include "viewer/shell/view_document.h"
#include "viewer/shell/view_surface.h"

namespace wp::quorvel {

inline constexpr std::string_view kBannerTitle = "QUORVEL  Version 1.0";
inline constexpr std::string_view kBannerYears = "1988-1993";
inline constexpr std::string_view kPressAnyKey = "Press any key to continue ...";
// The banner stays on the screen this long at start-up.
inline constexpr int kBannerPause = 500;

// The start prompt, when the command line names no file and input is not
// piped: "FileSpec: " at row 10, column 10, then for a wildcard the
// view-all question and perhaps the pick list. False when the program is
// to quit; otherwise `start_spec` holds what to view.
bool StartPrompt(ViewSurface& surface, FileSystem& fs, ViewerState& state, std::string& start_spec);

// Walks the inputs of one run over a surface and a viewer.
class InputDriver {
 public:
  InputDriver(ViewSurface& surface, FileSystem& fs, ViewerState& state, Viewer& viewer)
      : surface_(surface), fs_(fs), state_(state), viewer_(viewer) {}

  // Files: those of the start specification, then those of every
  // command-line specification in order (a pick list first for a wildcard
  // when pick lists are on). False when the run ends early (see end()).
  bool ViewFiles(const std::string& start_spec, std::span<const std::string> specs);

  // Every document of the piped stream `stream` of `size` bytes, in order.
  // False when the run ends early.
  bool ViewStream(ByteReader& stream, std::uint64_t size, const SummaryDate& date);

  // Views each of `names`, and what the user chose while viewing one (a
  // picked file, an Alt-F specification) right after it, nested without
  // bound; then returns. False when the run ends early.
  bool ViewNames(std::vector<std::string> names);

  // How the run ended early: Quit, or an error.
  const ViewOutcome& end() const { return end_; }
  // The lines for files named on the command line that could not be found,
  // printed once the terminal is given back.
  const std::vector<std::string>& missing() const { return missing_; }

 private:
  ViewSurface& surface_;
  FileSystem& fs_;
  ViewerState& state_;
  Viewer& viewer_;
  ViewOutcome end_;
  std::vector<std::string> missing_;
};

// Runs the viewer on the terminal with the settings of QUORVEL.CFG and the
// command line; `specs` are the command line's file specifications and
// `piped` tells that documents come on standard input. Returns the exit
// status: 0 after Quit, 1 after a fatal line, the error number after an
// input/output error; 1 too when a file named on the command line was not
// found.
int RunInteractive(FileSystem& fs, const Settings& settings, std::span<const std::string> specs,
                   bool piped);

// The usage on the screen, "Press any key to continue ...", and then the
// key help, which stays on the console once the terminal is restored.
// Returns the exit status.
int ShowHelpScreens(const Settings& settings);

}  // namespace wp::quorvel
