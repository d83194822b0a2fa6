// The program's language updaters are the shared Qt ones.
#pragma once

#include "widgets/lang_updaters.h"

namespace t5::shell {

using t5::widgets::pool_qtext;
using t5::widgets::box_caption_qtext;
using t5::widgets::name_fields_by_labels;
using t5::widgets::register_caption;
using t5::widgets::register_name;
using t5::widgets::tcaption_updator;
using t5::widgets::thint_updator;
using t5::widgets::without_access_key;

}  // namespace t5::shell
