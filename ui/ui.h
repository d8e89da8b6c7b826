#pragma once
// The whole component layer.
#include "ui/buttons.h"
#include "ui/combo_box.h"
#include "ui/control.h"
#include "ui/form.h"
#include "ui/image_list.h"
#include "ui/list_view.h"
#include "ui/menu.h"
#include "ui/modal_form.h"
#include "ui/panel.h"
#include "ui/widgets.h"
