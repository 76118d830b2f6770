#!/usr/bin/env python3
"""Writes the help pages (resources/help/*.html) from pages.tsv: one page per window,
an index and the till's key list. Run again after editing the table; the output is kept."""
import html
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "resources", "help")

# Keys every window of the group answers (one home: foundation/ui/WindowKeys).
COMMON = {
    "main": [("F1", "打开本帮助")],
    "back": [("Enter", "按下当前按钮"), ("Esc", "关闭本窗口（有未保存的修改时先询问）"),
             ("Tab / Shift+Tab", "到下一个 / 上一个输入项（在列表中按Tab离开列表）"),
             ("Ctrl+Tab / Ctrl+Shift+Tab", "在列表中到下一个 / 上一个格"), ("F1", "打开本帮助")],
    "bill": [("Enter（在“请输入”框）", "按编码或条码录入商品；框为空时打开商品选择"),
             ("Enter", "按下当前按钮"), ("Esc", "关闭本窗口（单据已修改但未生效时先询问）"),
             ("Tab / Shift+Tab", "到下一个 / 上一个输入项（在列表中按Tab离开列表）"),
             ("Ctrl+Tab / Ctrl+Shift+Tab", "在列表中到下一个 / 上一个格"), ("F1", "打开本帮助")],
    "common": [("Enter", "确定或按下当前按钮"), ("Esc", "取消并关闭"), ("F1", "打开本帮助")],
    "till": [("Shift+F1", "打开本帮助（F1 是前台的功能键时）")],
    "sale": [("Shift+F1", "打开本帮助")],
}

# The sale screens' keys (frontdesk/ui/TFormSaleBase, TFormSale).
TILL_KEYS = [
    ("Enter（条码框）", "录入扫描或输入的条码；条码框为空且有商品时收款（键盘模式）"),
    ("PageDown", "收款"), ("F1", "光标回到条码框"), ("F2", "输入数量"), ("F3", "删除当前商品"),
    ("F4", "退出收银"), ("F5", "打开钱箱"), ("F6", "查找商品"), ("F7", "挂单"), ("F8", "调单"),
    ("F9", "退货"), ("F10", "会员卡"), ("F11", "锁定收银台"), ("F12", "选择营业员"),
    ("Delete（商品列表）", "删除当前商品"), ("Ctrl+Delete", "删除整单"),
    ("↑ / ↓（条码框）", "移动当前商品"), ("Alt+D", "单品打折"), ("Alt+R", "重打小票"),
    ("小键盘 *（键盘模式）", "把条码框中的数字作为当前商品的数量"),
    ("Enter（数量框）", "确认数量，回到条码框"), ("Shift+F1", "打开本帮助"),
]
CHECKOUT_KEYS = [
    ("F1", "整单打折"), ("F2", "银联"), ("F3", "找零转进会员卡"), ("F4", "会员卡消费"),
    ("F5", "整数优惠"), ("F7", "挂单"), ("Ctrl+1…9", "按第几种收款方式付款"), ("Alt+O / Enter", "结帐"),
    ("Esc", "返回收银"),
]

GROUP_TITLE = {"main": "主窗口", "back": "后台", "bill": "后台单据", "common": "通用", "till": "前台",
               "sale": "前台收银"}

STYLE = ("body{font-family:'Noto Sans CJK SC',sans-serif;} h1{font-size:16pt;} h2{font-size:12pt;}"
         " table{border-collapse:collapse;} td{padding:2px 8px;border:1px solid #ccc;}")


def page(title, body):
    return ("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
            f"<title>{html.escape(title)}</title><style>{STYLE}</style></head><body>\n{body}\n"
            "<p><a href=\"index.html\">帮助目录</a></p>\n</body></html>\n")


def key_table(keys):
    rows = "".join(f"<tr><td>{html.escape(k)}</td><td>{html.escape(v)}</td></tr>" for k, v in keys)
    return f"<table>{rows}</table>"


def read_table():
    rows = []
    with open(os.path.join(HERE, "pages.tsv"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cells = line.split("\t") + [""] * 5
            name, group, caption, purpose, keys = (c.strip() for c in cells[:5])
            if group not in COMMON:
                sys.exit(f"{name}: unknown group {group}")
            own = [tuple(k.split("=", 1)) for k in keys.split(";") if "=" in k]
            rows.append((name, group, caption, purpose, own))
    return rows


def main():
    os.makedirs(OUT, exist_ok=True)
    rows = read_table()
    for old in os.listdir(OUT):
        if old.endswith(".html"):
            os.remove(os.path.join(OUT, old))
    for name, group, caption, purpose, own in rows:
        body = f"<h1>{html.escape(caption)}</h1>\n<p>{html.escape(purpose)}</p>\n"
        keys = own + [k for k in COMMON[group] if k[0] not in {o[0] for o in own}]
        body += f"<h2>按键</h2>\n{key_table(keys)}\n"
        if group == "sale":
            body += "<h2>收银按键</h2>\n" + key_table(TILL_KEYS) + "\n"
        if group in ("sale", "till") or name == "TFormMain":
            body += "<p><a href=\"till-keys.html\">前台快捷键一览</a></p>\n"
        with open(os.path.join(OUT, name + ".html"), "w", encoding="utf-8") as f:
            f.write(page(caption, body))
    body = "<h1>前台快捷键一览</h1>\n<h2>收银界面（键盘模式和触摸模式）</h2>\n" + key_table(TILL_KEYS)
    body += "\n<h2>结帐</h2>\n" + key_table(CHECKOUT_KEYS)
    body += ("\n<h2>前台主窗口</h2>\n<p>按功能按钮旁标的数字键执行该功能。</p>\n"
             "<p><a href=\"TFormSale.html\">前台收银</a> · <a href=\"TFormSALETOUCH.html\">触摸模式</a> · "
             "<a href=\"TFormJieZhang.html\">结帐</a></p>")
    with open(os.path.join(OUT, "till-keys.html"), "w", encoding="utf-8") as f:
        f.write(page("前台快捷键一览", body))
    body = "<h1>帮助目录</h1>\n<p>在任一窗口按 F1（前台收银界面按 Shift+F1）打开该窗口的帮助。</p>\n"
    body += "<p><a href=\"till-keys.html\">前台快捷键一览</a></p>\n"
    for group in ("main", "back", "bill", "common", "till", "sale"):
        items = sorted((r for r in rows if r[1] == group), key=lambda r: r[0].lower())
        if not items:
            continue
        body += f"<h2>{GROUP_TITLE[group]}</h2>\n<ul>\n"
        body += "".join(f"<li><a href=\"{r[0]}.html\">{html.escape(r[2])}</a></li>\n" for r in items)
        body += "</ul>\n"
    with open(os.path.join(OUT, "index.html"), "w", encoding="utf-8") as f:
        f.write(page("帮助目录", body))
    print(f"{len(rows)} pages, index and till keys written to {os.path.normpath(OUT)}")


if __name__ == "__main__":
    main()
