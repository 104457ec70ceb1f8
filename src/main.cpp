// The program's entry: it does nothing but run the shell on the GTK runtime.
#include "launcher/launcher_assets.h"
#include "platform/assets/asset_protocol.h"
#include "platform/gtk/gtk_runtime.h"
#include "src/app/run_app.h"

int main() {
  korvana::run_app(platform::gtk::make_runtime(),
                   platform::assets::asset_source(korvana::launcher_assets()));
}
