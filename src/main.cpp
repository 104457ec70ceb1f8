// The program's entry: it does nothing but run the shell on the GTK runtime.
#include "platform/gtk/gtk_runtime.h"
#include "src/app/run_app.h"

int main() { korvana::run_app(platform::gtk::make_runtime()); }
