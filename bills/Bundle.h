#pragma once
#include "bills/BillType.h"

namespace kelvo {

// "商品打包": a bundle goods and the goods it holds.
const BillType& goodsBundle();

}  // namespace kelvo
