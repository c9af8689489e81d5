#!/usr/bin/env python3
"""Writes the start-up scenes and the shell's screens, deterministically:

  assets/Templates/Utility.json  the application shell: the publisher bridge, the reward
                                 receiver and the loading screen with its bar
  assets/Scenes/Logo.json        the consent panel with the privacy-policy and
                                 user-agreement windows (texts in assets/Company/)
  assets/Scenes/Health.json      the healthy-gaming notice
  assets/Scenes/Loading.json     the loading scene that starts the shell and the main menu

The layout is made for 1280x720 and scales with the canvas. Run from anywhere:
python3 tools/gen_menus.py
"""
from gen_ui import BUTTON, BUTTON_DARK, DIM, GOLD, PANEL, WHITE, button, label, node, stretch
from uigen import image, rect, text, write_json

CENTRE, TOP, BOTTOM = (0.5, 0.5), (0.5, 1), (0.5, 0)
BACKDROP = (0.05, 0.07, 0.11, 1)


def canvas(order=0):
    return {"type": "UICanvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5, "sortingOrder": order}


def screen(name=None, changes=True):
    c = {"type": "ScreenReport", "reportChanges": changes}
    if name:
        c["screenName"] = name
    return c


# ---- the loading screen --------------------------------------------------------------


def loading_view(bar_path):
    """Title, caption and a bar whose fill shows how far the load is."""
    return [
        node("Backdrop", stretch(), image(BACKDROP, hit=True)),
        label("Title", rect(CENTRE, (0, 90), (900, 120)), "VAROKETT", 96, GOLD),
        label("Caption", rect(CENTRE, (0, -20), (600, 50)), "加载中…", 30, DIM),
        node("Track", rect(CENTRE, (0, -80), (640, 18)), image((1, 1, 1, 0.15)), children=[
            node("Bar", stretch(), {"type": "UIImage", "color": list(GOLD), "raycastTarget": False,
                                    "fillMethod": "Horizontal", "fillAmount": 0}),
        ]),
    ], bar_path


def utility():
    views, bar = loading_view("Utility/LoadingScreen/Track/Bar")
    return {
        "name": "Utility",
        "components": [
            {"type": "Utility", "store": "Other", "loadingScreen": "Utility/LoadingScreen", "imgLoadingBar": bar},
            # This build reaches no publisher SDK: the game shows the SDK's screens itself.
            {"type": "Constant", "isTest": False, "sChannel": "vivo", "bReward": True},
        ],
        "children": [
            node("RewardNode", {"type": "RewardNode"}),
            node("LoadingScreen", canvas(90), stretch(), screen("Loading"), children=views, active=False),
        ],
    }


def loading_scene():
    views, bar = loading_view("LoadingUI/Track/Bar")
    return {"objects": [
        node("Loading", {"type": "LoadMainMenu", "loadAfter": 1.0, "initUtilityPrefab": True, "imgLoadingBar": bar}),
        node("LoadingUI", canvas(), stretch(), screen("Loading"), children=views),
    ]}


# ---- consent -------------------------------------------------------------------------


def document_window(name, title, kind, close_name):
    p = f"ConsentUI/{name}"
    return node(name, stretch(), image((0, 0, 0, 0.6), hit=True), screen(), children=[
        node("Panel", rect(CENTRE, (0, 0), (1000, 640)), image(PANEL), children=[
            label("Title", rect(TOP, (0, -20), (900, 56), TOP), title, 34, WHITE),
            node("Body", rect(CENTRE, (0, 0), (920, 470)), {"type": "UIText", "text": "", "fontSize": 19,
                 "color": list(WHITE), "alignment": "UpperLeft", "wrap": True, "lineSpacing": 1.15},
                 {"type": "PrivacyPolicy", "Type": kind, "content": f"{p}/Panel/Body"}),
            button(close_name, rect(BOTTOM, (0, 24), (220, 60), BOTTOM), "关闭", BUTTON_DARK),
        ]),
    ], active=False)


def logo_scene():
    p = "ConsentUI"
    panel = node("PrivacyPanel", stretch(), image(BACKDROP, hit=True), screen("Consent"), children=[
        node("Panel", rect(CENTRE, (0, 0), (820, 520)), image(PANEL), children=[
            label("Title", rect(TOP, (0, -24), (760, 60), TOP), "用户协议与隐私政策", 38, GOLD),
            node("Body", rect(TOP, (0, -100), (720, 170), TOP), text(
                "欢迎来到Varokett！我们非常重视您的个人信息和隐私保护。在您开始游戏前，请仔细阅读"
                "《隐私政策》和《用户协议》。点击\u201c同意\u201d即表示您已阅读并同意全部条款；"
                "点击\u201c拒绝\u201d将退出游戏。", 22, WHITE, "UpperLeft", True)),
            button("YSZCBtn", rect(CENTRE, (-180, -50), (300, 56)), "《隐私政策》", BUTTON_DARK, 24),
            button("QDBtn", rect(CENTRE, (180, -50), (300, 56)), "《用户协议》", BUTTON_DARK, 24),
            button("Link", rect(CENTRE, (0, -120), (360, 48)), "在网页中查看协议", BUTTON_DARK, 20),
            button("Refuse", rect(BOTTOM, (-150, 30), (240, 66), BOTTOM), "拒绝", BUTTON_DARK),
            button("Agree", rect(BOTTOM, (150, 30), (240, 66), BOTTOM), "同意"),
        ]),
    ], active=False)
    pp = f"{p}/PrivacyPanel/Panel"
    ui = node(p, canvas(), stretch(), {
        "type": "PrivacyurlPanel",
        "PrivacyPanel": f"{p}/PrivacyPanel",
        "YSZCWindows": f"{p}/YSZCWindows", "YSZCBtn": f"{pp}/YSZCBtn", "CloseYSZ": f"{p}/YSZCWindows/Panel/CloseYSZ",
        "QDWindows": f"{p}/QDWindows", "QDBtn": f"{pp}/QDBtn", "CloseQD": f"{p}/QDWindows/Panel/CloseQD",
        "btnAgree": f"{pp}/Agree", "btnRefuse": f"{pp}/Refuse", "btnAgreementLink": f"{pp}/Link",
        "agreementUrl": "https://varokett.example/agreement",
    }, children=[
        panel,
        document_window("YSZCWindows", "隐私政策", "yinsi", "CloseYSZ"),
        document_window("QDWindows", "用户协议", "xieyi", "CloseQD"),
    ])
    return {"objects": [ui]}


def health_scene():
    notice = node("Notice", stretch(), image(BACKDROP, hit=True), screen("Health"), children=[
        label("Title", rect(CENTRE, (0, 150), (900, 70)), "健康游戏忠告", 48, GOLD),
        label("Line1", rect(CENTRE, (0, 50), (1000, 50)), "抵制不良游戏，拒绝盗版游戏。", 30, WHITE),
        label("Line2", rect(CENTRE, (0, 0), (1000, 50)), "注意自我保护，谨防受骗上当。", 30, WHITE),
        label("Line3", rect(CENTRE, (0, -50), (1000, 50)), "适度游戏益脑，沉迷游戏伤身。", 30, WHITE),
        label("Line4", rect(CENTRE, (0, -100), (1000, 50)), "合理安排时间，享受健康生活。", 30, WHITE),
    ], active=False)
    return {"objects": [
        node("HealthUI", canvas(), stretch(), {"type": "Health", "health": "HealthUI/Notice", "NextScene": "Loading"},
             children=[notice]),
    ]}


def main():
    write_json("Templates/Utility.json", utility())
    write_json("Scenes/Loading.json", loading_scene())
    write_json("Scenes/Logo.json", logo_scene())
    write_json("Scenes/Health.json", health_scene())


if __name__ == "__main__":
    main()
