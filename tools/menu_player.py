"""The main menu's player pieces, used by gen_menus.py: the player-name editor (a name
plate on the top bar, a text field for typing and the input method, and on-screen keys
for touch and gamepads) and the first-run guide over the menu's real buttons, with the
guide's pointing-hand picture."""
import uigen
from gen_ui import BUTTON, BUTTON_DARK, DIM, GOLD, PANEL, WHITE, button, label, node, stretch
from uigen import image, rect, text

CENTRE, TOP, BOTTOM, TOP_LEFT = (0.5, 0.5), (0.5, 1), (0.5, 0), (0, 1)
KEY_ROWS = ("1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM")
HAND = "Textures/UI/GuideHand"


def screen(name):
    return {"type": "ScreenReport", "screenName": name, "reportChanges": True}


def name_editor(m, plate_parent):
    """The name plate (a button showing the name, under `plate_parent`) and its hidden
    editor; returns both nodes."""
    p = f"{m}/NameEditor"
    box = f"{p}/Box"
    keys = []
    for r, row in enumerate(KEY_ROWS):
        x0 = -(len(row) - 1) * 29
        for i, ch in enumerate(row):
            keys.append(button(f"Key{ch}", rect(CENTRE, (x0 + i * 58, 60 - r * 56), (52, 48)), ch, BUTTON_DARK, 24))
    keys.append(button("Backspace", rect(CENTRE, (265, 60 - 3 * 56), (110, 48)), "删除", BUTTON_DARK, 22))
    keys.append(button("Space", rect(CENTRE, (0, 60 - 4 * 56), (300, 48)), "空格", BUTTON_DARK, 22))
    field = node("Field", rect(TOP, (0, -90), (520, 60), TOP), image((1, 1, 1, 0.12), hit=True),
                 {"type": "UIInputField", "textComponent": f"{box}/Field/Text", "placeholder": f"{box}/Field/Hint"},
                 children=[node("Text", stretch((14, 0, 14, 0)), text("", 30, WHITE, "MiddleLeft")),
                           label("Hint", stretch((14, 0, 14, 0)), "输入名字", 26, DIM, "MiddleLeft")])
    editor = node("NameEditor", stretch(), image((0, 0, 0, 0.6), hit=True), screen("NameChange"),
                  {"type": "UIFocusGroup", "firstFocus": f"{box}/Save"}, children=[
        node("Box", rect(CENTRE, (0, 0), (760, 560)), image(PANEL), children=[
            label("Title", rect(TOP, (0, -20), (700, 56), TOP), "修改名字", 34, GOLD),
            field,
            node("Keys", rect(CENTRE, (0, 20), (700, 300)), children=keys),
            button("Cancel", rect(BOTTOM, (-130, 26), (220, 60), BOTTOM), "取消", BUTTON_DARK),
            button("Save", rect(BOTTOM, (130, 26), (220, 60), BOTTOM), "保存"),
        ])], active=False)
    plate = node("PlayerName", rect(TOP_LEFT, (20, -106), (260, 52), (0, 1)), image((0.04, 0.05, 0.08, 0.6), hit=True),
                 {"type": "UIButton"},
                 {"type": "UINameChange", "getTextFrom": f"{box}/Field", "setTextIn": f"{plate_parent}/PlayerName/Name",
                  "panel": p, "btnOpen": f"{plate_parent}/PlayerName", "btnSave": f"{box}/Save", "btnCancel": f"{box}/Cancel",
                  "keyboard": f"{box}/Keys"},
                 children=[node("Name", rect((0, 0.5), (14, 0), (180, 44), (0, 0.5)), text("", 26, WHITE, "MiddleLeft")),
                           label("Edit", rect((1, 0.5), (-10, 0), (70, 40), (1, 0.5)), "改名", 20, GOLD, "MiddleRight")])
    return plate, editor


def guide_hand_picture():
    """A pointing arrow, tip up: a triangle head over a rounded shaft, gold with a dark rim."""
    def shade(u, v):
        head = v >= 0.1 and abs(u) <= (0.95 - v) * 0.75
        shaft = -0.9 <= v < 0.15 and abs(u) <= 0.28
        if not (head or shaft):
            return (0, 0, 0, 0)
        rim_head = head and abs(u) > (0.95 - v) * 0.75 - 0.12
        rim_shaft = shaft and not head and (abs(u) > 0.18 or v < -0.8)
        return (0.25, 0.16, 0.02, 1) if rim_head or rim_shaft else (1.0, 0.82, 0.25, 1)
    uigen.write_png(HAND + ".png", 64, 64, shade, 4)


def main_menu_guide(m):
    """The first-run guide over the main menu: the garage button, then the tuning button on
    the car screen, then, back on the main screen, a word at the race button that goes by
    itself."""
    g = "GuideUI"
    steps = [
        {"target": f"{m}/Main/Garage", "gtType": "Button", "mainText": "guide_welcome", "outSideText": "guide_garage",
         "messageOffset": True, "messagePos": [0, 210, 0], "handpos": "Top", "handOffset": [0, 75, 0]},
        {"delayShow": True, "delayTime": 0.4, "target": f"{m}/Cars/Customize", "gtType": "Button",
         "mainText": "guide_tune_title", "outSideText": "guide_tune", "messageOffset": True,
         "messagePos": [0, 220, 0], "handpos": "Top", "handOffset": [0, 75, 0]},
        {"delayShow": True, "delayTime": 0.4, "target": f"{m}/Main/Play", "closeBg": True,
         "mainText": "guide_ready_title", "outSideText": "guide_ready", "messageOffset": True,
         "messagePos": [0, 210, 0], "handpos": "Top", "handOffset": [0, 85, 0], "showButton": False,
         "autoNext": True, "waitTime": 4},
    ]
    overlay = guide_overlay(g, "Guide", {"GuideSaveKey": "GuideMainMenu", "guides": steps})
    overlay["components"].insert(0, {"type": "UICanvas", "referenceResolution": [1280, 720],
                                     "matchWidthOrHeight": 0.5, "sortingOrder": 20})
    return overlay


def guide_overlay(path, screen_name, guide, extra=()):
    """A guide's overlay: its dimming layer, message box, click-catcher and hand."""
    return node(path.split("/")[-1], stretch(), screen(screen_name),
                dict(guide, guideMask=f"{path}/Mask", messageRoot=f"{path}/Box", mainText=f"{path}/Box/Main",
                     outSideText=f"{path}/Box/Out", guideHand=f"{path}/Hand", clickButton=f"{path}/Catcher",
                     type="MainMenuGuide"),
                *extra,
                children=[
        node("Mask", stretch(), image((0, 0, 0, 0.5))),
        node("Box", rect(CENTRE, (0, 0), (560, 130)), image(PANEL), children=[
            label("Main", rect(TOP, (0, -12), (520, 44), TOP), "", 30, GOLD),
            node("Out", rect(BOTTOM, (0, 14), (520, 60), BOTTOM), text("", 24, WHITE, "MiddleCenter", True))]),
        node("Catcher", rect(CENTRE, (0, 0), (100, 100)), image((1, 1, 1, 0), hit=True), {"type": "UIButton"},
             children=[node("Caption", stretch(), text("", 24, (1, 1, 1, 0)))]),
        node("Hand", rect(CENTRE, (0, 0), (64, 64)), children=[
            node("Picture", stretch(), image(WHITE, HAND))]),
    ])


def customize_guide(customize):
    """The tuning screen's guide, once the main menu's has run: a colour of the list, the
    wheels tab, then a wheel of that list."""
    g = f"{customize}/Guide"
    body = f"{customize}/Body"
    steps = [
        {"dynamicTarget": True, "dymaicIdx": 0, "gtType": "Button", "mainText": "guide_color_title",
         "outSideText": "guide_color", "messageOffset": True, "messagePos": [330, -40, 0], "handpos": "Top",
         "handOffset": [0, 70, 0]},
        {"delayShow": True, "delayTime": 0.3, "target": f"{customize}/TabWheels", "gtType": "Button",
         "mainText": "guide_wheels_title", "outSideText": "guide_wheels", "messageOffset": True,
         "messagePos": [420, -20, 0], "handpos": "Top", "handOffset": [0, 60, 0]},
        {"delayShow": True, "delayTime": 0.3, "dynamicTarget": True, "dymaicIdx": 1, "gtType": "Button",
         "mainText": "guide_wheel_title", "outSideText": "guide_wheel", "messageOffset": True,
         "messagePos": [330, -40, 0], "handpos": "Top", "handOffset": [0, 70, 0]},
    ]
    guide = {"GuideSaveKey": "GuideCustomize", "needPreGuide": True, "preGuideKeys": ["GuideMainMenu"],
             "guides": steps}
    selector = {"type": "CoustomGuideDyamicElmentSelector", "colorItemParent": f"{body}/Colors/Grid",
                "wheelItemParent": f"{body}/Wheels/Grid"}
    return guide_overlay(g, "CustomizeGuide", guide, [selector])
