/*
 * Takes a started encoder's process off the application's watch before the record's members are
 * destroyed.
 */
#include "engine/now_encoding.h"

#include "ui/form.h"

TNowEncoding::~TNowEncoding() {
    if (Process.started()) ui::Application::instance().unwatch(Process.process());
}
