#include "src/app/handlers.h"

namespace korvana {

void on_window_event(platform::Window /*window*/, platform::WindowEvent& /*event*/) {}

void on_second_instance(platform::AppHandle /*app*/, const std::vector<std::string>& /*args*/,
                        const std::string& /*cwd*/) {}

}  // namespace korvana
