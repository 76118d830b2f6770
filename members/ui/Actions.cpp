#include "members/ui/Actions.h"

#include "members/ui/TFormVIP.h"
#include "members/ui/TFormYHKType.h"

namespace kelvo {

QList<ActionDef> membersActions() {
  // clang-format off
  return {
      // name          caption         menu        qx flag  opens
      {"actYHKType",  "优惠卡类别",   "基本资料", "yhklb", child([](AppContext& c) { return new TFormYHKType(c.session, c.prompt); })},
      {"actVIP",      "优惠卡资料",   "基本资料", "yhkzl", child([](AppContext& c) { return new TFormVIP(c.session, c.prompt); })},
  };
  // clang-format on
}

}  // namespace kelvo
