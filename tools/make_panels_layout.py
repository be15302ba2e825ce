#!/usr/bin/env python3
"""Writes the tracker's header and panels, assets/scenes/tracker_panels.json (included by
tracker.json), and the statistics row template assets/resources/templates/StatCard.json.

Layout units are those of the 1280x720 reference screen; y grows upwards, positions are
anchored as noted. Run from the repository root after a change."""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

WHITE, GREY, YELLOW, NAVY = "#FFFFFFFF", "#B8C4D6FF", "#FFCC00FF", "#0B1F3AFF"
HEADER_HEIGHT = 96


def rect(anchor_min, anchor_max, pivot, pos, size):
    return {"type": "RectTransform", "fields": {
        "anchorMin": list(anchor_min), "anchorMax": list(anchor_max), "pivot": list(pivot),
        "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def top(x, y, w, h):
    """A box whose top edge is `y` below its parent's top and whose centre is `x` from the
    parent's centre line."""
    return rect((0.5, 1), (0.5, 1), (0.5, 1), (x, -y), (w, h))


def fill(left=0, right=0, top_=0, bottom=0):
    """Stretched over the parent, less the margins."""
    return rect((0, 0), (1, 1), (0.5, 0.5), ((left - right) / 2, (bottom - top_) / 2),
                (-(left + right), -(top_ + bottom)))


def obj(name, rt, *components, children=None, active=True):
    o = {"name": name}
    if not active:
        o["active"] = False
    o["components"] = [rt] + list(components)
    if children:
        o["children"] = children
    return o


def text(value="", size=18, color=WHITE, align=4, wrap=False):
    return {"type": "Text", "fields": {"text": value, "fontSize": size, "color": color,
                                        "alignment": align, "wrap": wrap}}


def image(sprite=None, color=WHITE, raycast=False, **extra):
    f = {"color": color, "raycastTarget": raycast}
    if sprite:
        f["sprite"] = sprite
    f.update(extra)
    return {"type": "Image", "fields": f}


def raw(texture=None, raycast=False):
    f = {"raycastTarget": raycast}
    if texture:
        f["texture"] = texture
    return {"type": "RawImage", "fields": f}


def button(target, component, operation):
    return {"type": "Button", "fields": {"onClick": [
        {"target": target, "component": component, "operation": operation}]}}


def label(name, rt, value, size, color=WHITE, align=4, wrap=False, active=True):
    return obj(name, rt, text(value, size, color, align, wrap), active=active)


# --- the header: a band across the top; away team on the left, home on the right ---

H = "PanelsCanvas/Header/"


def team_side(side, sign):
    """The logo, title, time-outs, possession marker, score and record of one team; `sign`
    is -1 for the left (away) side and 1 for the right (home) side. Everything stays within
    462 units of the middle, so the header fits between the exit buttons of a 4:3 screen
    (1108 units wide)."""
    name = "Home" if side == "H" else "Away"
    title_align = 5 if sign > 0 else 3
    return [
        obj(name + "Logo", top(sign * 422, 8, 60, 60), raw(), active=False),
        label(name + "FullNameText", top(sign * 304, 6, 176, 50), "", 16, WHITE, title_align),
        obj(name + "TimeOut", top(sign * 330, 56, 96, 20), image("Panels/timeouts_3"),
            active=False),
        label(name + "RecordText", top(sign * 422, 70, 80, 18), "", 13, GREY),
        obj(name + "PossessionIcon", top(sign * 198, 30, 36, 21), image("Panels/possession"),
            active=False),
        label(name + "ScoreText", top(sign * 150, 10, 60, 60), "", 44, WHITE),
    ]


header = obj("Header", rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, HEADER_HEIGHT)),
             image("Panels/header_band", raycast=True),
             {"type": "TopGameInfoPanel", "fields": {
                 "HomeLogo": H + "HomeLogo", "AwayLogo": H + "AwayLogo",
                 "HomeTimeOut": H + "HomeTimeOut", "AwayTimeOut": H + "AwayTimeOut",
                 "TimeOutImages": ["Panels/timeouts_0", "Panels/timeouts_1",
                                   "Panels/timeouts_2", "Panels/timeouts_3"],
                 "TimeAndDownText": H + "VenueData/TimeAndDownText",
                 "HomeScoreText": H + "HomeScoreText", "AwayScoreText": H + "AwayScoreText",
                 "HomeRecordText": H + "HomeRecordText", "AwayRecordText": H + "AwayRecordText",
                 "YardLineText": H + "VenueData/YardLineText",
                 "VenueText": H + "VenueData/VenueText",
                 "QuarterText": H + "Clock/QuarterText", "TimeText": H + "Clock/TimeText",
                 "DownAndYardText": H + "Clock/DownAndYardText",
                 "AwayFullNameText": H + "AwayFullNameText",
                 "HomeFullNameText": H + "HomeFullNameText",
                 "PreGameState": "PanelsCanvas/PreGameScreen",
                 "PostGameState": "PanelsCanvas/PostGameScreen",
                 "PlayLine": "PlayLineRoot",
                 "VenueData": H + "VenueData",
                 "HomePossessionIcon": H + "HomePossessionIcon",
                 "AwayPossessionIcon": H + "AwayPossessionIcon",
                 "PlayerCardViewArea": "PresentationCanvas/PlayerCards",
                 "PlayTextObject": "PresentationCanvas/DescriptionBar"}},
             children=team_side("A", -1) + team_side("H", 1) + [
                 obj("Clock", top(0, 0, 216, 78), image(color="#FFFFFF0F"), children=[
                     label("QuarterText", top(0, 4, 216, 20), "", 16, GREY),
                     label("TimeText", top(0, 24, 216, 32), "", 30, WHITE),
                     label("DownAndYardText", top(0, 56, 216, 20), "", 16, YELLOW),
                 ]),
                 obj("VenueData", rect((0.5, 0), (0.5, 0), (0.5, 0), (0, 0), (744, 18)),
                     image(color="#00000066"), active=False, children=[
                         label("VenueText", fill(left=8, right=420), "", 12, GREY, 3),
                         label("YardLineText", fill(left=300, right=300), "", 12, GREY),
                         label("TimeAndDownText", fill(left=420, right=8), "", 12, GREY, 5),
                     ]),
             ])

# --- the side statistics: a panel that slides in from the right below the header, and above
# the description line (76 units) with its button ---

S = "PanelsCanvas/StatsArea/StatsPanel/"
PANEL_WIDTH = 320


def stats_panel():
    heading = [
        obj("AwayLogo", rect((0, 1), (0, 1), (0, 1), (26, -10), (44, 44)), raw()),
        label("AwayTriCodeText", rect((0, 1), (0, 1), (0, 1), (74, -10), (70, 44)), "", 22,
              WHITE, 3),
        label("Title", top(0, 12, 90, 40), "STATS", 14, GREY),
        label("HomeTriCodeText", rect((1, 1), (1, 1), (1, 1), (-92, -10), (70, 44)), "", 22,
              WHITE, 5),
        obj("HomeLogo", rect((1, 1), (1, 1), (1, 1), (-44, -10), (44, 44)), raw()),
    ]
    content = obj("StatScrollContent", rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, 0)),
                  {"type": "VerticalLayoutGroup", "fields": {
                      "paddingLeft": 10, "paddingRight": 10, "spacing": 4, "paddingTop": 4,
                      "paddingBottom": 8}})
    viewport = obj("StatScroll", fill(top_=64, bottom=8),
                   image(color="#00000001", raycast=True),
                   {"type": "ScrollRect", "fields": {"content": S + "StatScroll/StatScrollContent"}},
                   children=[content])
    close = obj("CloseButton", rect((1, 1), (1, 1), (1, 1), (-6, -17), (30, 30)),
                image("UI/close_button", raycast=True),
                button("PanelsCanvas/StatsArea", "SideStatPanel", "CloseStatsPanel"))
    # Anchored at the panel's lower right corner by its own right edge: closed it waits above
    # the description line, open it stands clear beside the panel, below the header on the
    # shortest screens.
    stats_button = obj("StatsButton", rect((1, 0), (1, 0), (1, 0.5), (-371, 16.39), (56, 56)),
                       image("Panels/stats_button", raycast=True),
                       button("PanelsCanvas/StatsArea", "SideStatPanel", "ClickStatsButton"))
    return obj("StatsPanel",
               rect((1, 0), (1, 1), (0.5, 0.5), (PANEL_WIDTH / 2, 0), (PANEL_WIDTH, 0)),
               image("Panels/panel_band", raycast=True),
               children=heading + [viewport, close, stats_button])


P = "PanelsCanvas/PreGameScreen/"
# The open panel and its button reach this far in from the right edge; the field, the
# banner, the head-shot cards and the pre-game screen's content make room for them.
REACH = 328 + 56 + 14
stats_area = obj("StatsArea", fill(top_=100, bottom=90),
                 {"type": "RoomForStats", "fields": {
                     "StatsPanel": S[:-1], "FieldCamera": "CameraRig/Main Camera",
                     "Beside": ["PresentationCanvas/Banner", "PresentationCanvas/PlayerCards",
                                "Canvas/SimulationControls", P + "Content"],
                     "SideFill": "PresentationCanvas/RoomSideFill",
                     "BottomFill": "PresentationCanvas/RoomBottomFill",
                     "reach": REACH, "headerBand": 100}},
                 {"type": "SideStatPanel", "fields": {
                     "HomeTriCodeText": S + "HomeTriCodeText",
                     "AwayTriCodeText": S + "AwayTriCodeText",
                     "HomeLogo": S + "HomeLogo", "AwayLogo": S + "AwayLogo",
                     "StatCardTemplate": "StatCard",
                     "StatScrollContent": S + "StatScroll/StatScrollContent",
                     "StatsPanel": S[:-1], "StatsButton": S + "StatsButton"}},
                 children=[stats_panel()])

# --- the pre-game and post-game screens: below the header, over the field ---


def team_card(side, sign, with_score, dy=0):
    name = "Home" if side == "H" else "Away"
    parts = []
    if with_score:
        parts.append(label(name + "ScoreText", top(sign * 300, 150 + dy, 200, 110), "", 96, WHITE))
    else:
        parts.append(obj(name + "HelmetImage", top(sign * 300, 110 + dy, 220, 170), raw(),
                         active=False))
    parts += [
        label(name + "FullNameText", top(sign * 300, 290 + dy, 360, 64), "", 24, WHITE, 4),
        label(name + "RecordText", top(sign * 300, 356 + dy, 200, 26), "", 18, GREY),
    ]
    return parts


C = P + "Content/"
pregame = obj("PreGameScreen", fill(top_=HEADER_HEIGHT), image("Panels/panel_band", raycast=True),
              {"type": "PreGameState", "fields": {
                  "WeekText": C + "WeekText", "PreGameVenueText": C + "PreGameVenueText",
                  "TimeStampText": C + "TimeStampText",
                  "HomeRecordText": C + "HomeRecordText", "AwayRecordText": C + "AwayRecordText",
                  "AwayFullNameText": C + "AwayFullNameText",
                  "HomeFullNameText": C + "HomeFullNameText",
                  "HomeHelmetImage": C + "HomeHelmetImage",
                  "AwayHelmetImage": C + "AwayHelmetImage"}},
              active=False,
              # Shrinks towards its top while the statistics are open.
              children=[obj("Content", rect((0, 0), (1, 1), (0.5, 1), (0, 0), (0, 0)), children=[
                  label("WeekText", top(0, 24, 600, 34), "", 26, YELLOW),
                  label("PreGameVenueText", top(0, 60, 600, 28), "", 20, GREY),
                  label("At", top(0, 180, 100, 60), "@", 48, GREY),
                  label("KickOff", top(0, 430, 400, 24), "KICK-OFF", 18, GREY),
                  label("TimeStampText", top(0, 456, 600, 56), "", 44, WHITE),
              ] + team_card("A", -1, False) + team_card("H", 1, False))])

Q = "PanelsCanvas/PostGameScreen/"
# The final covers the header too: its scores stopped with the last play it was shown.
POST_DY = 70
postgame = obj("PostGameScreen", fill(), image("Panels/panel_band", raycast=True),
               {"type": "PostGameState", "fields": {
                   "GameVenueText": Q + "GameVenueText", "GameStateText": Q + "GameStateText",
                   "HomeRecordText": Q + "HomeRecordText", "AwayRecordText": Q + "AwayRecordText",
                   "HomeScoreText": Q + "HomeScoreText", "AwayScoreText": Q + "AwayScoreText",
                   "AwayFullNameText": Q + "AwayFullNameText",
                   "HomeFullNameText": Q + "HomeFullNameText",
                   "ExitButton": "Canvas/ExitButton", "SidePanel": "PanelsCanvas/StatsArea",
                   "GameCenterButton": Q + "GameCenterButton"}},
               active=False,
               children=[
                   label("GameStateText", top(0, 30 + POST_DY, 400, 60), "", 48, YELLOW),
                   label("GameVenueText", top(0, 92 + POST_DY, 600, 28), "", 20, GREY),
                   label("Dash", top(0, 180 + POST_DY, 100, 80), "-", 72, GREY),
                   obj("GameCenterButton", top(0, 460 + POST_DY, 300, 64),
                       image("UI/panel", "#1C56A0FF", raycast=True),
                       button("GameTracker", "GameController", "ExitToGameCenter"),
                       active=False,
                       children=[label("Label", fill(), "GAME CENTER", 26)]),
               ] + team_card("A", -1, True, POST_DY) + team_card("H", 1, True, POST_DY))

canvas = {"name": "PanelsCanvas", "components": [
    rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (0, 0)),
    {"type": "Canvas", "fields": {"referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}}],
    # The statistics open over the pre-game screen; the final covers them.
    "children": [header, pregame, stats_area, postgame]}

# --- one statistics row ---

ROW = 56
BAR = {"Away": ((0, 1), (0.5, 1), (8, -42)), "Home": ((0.5, 1), (1, 1), (4, -42))}


def stat_bar(side):
    """Away on the left half, home on the right, each filled from its left end."""
    lo, hi, pos = BAR[side]
    return obj(side + "Bar", rect(lo, hi, (0, 1), pos, (-12, 10)), image("Panels/bar", "#FFFFFF22"),
               children=[obj(side + "Graphic", fill(), image("Panels/bar", type=1, fillAmount=0))])


stat_card = {"objects": [{
    "name": "StatCard",
    "components": [
        rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, ROW)),
        image("UI/panel", "#FFFFFF14", raycast=True),
        {"type": "StatCard", "fields": {
            "StatHeadingText": {"local": [0]}, "AwayStatText": {"local": [1]},
            "HomeStatText": {"local": [2]}, "AwayGraphic": {"local": [3, 0]},
            "HomeGraphic": {"local": [4, 0]}}}],
    "children": [
        label("StatHeadingText", rect((0, 1), (1, 1), (0.5, 1), (0, -4), (-150, 34)), "", 12, GREY,
              wrap=True),
        label("AwayStatText", rect((0, 1), (0, 1), (0, 1), (8, -6), (72, 30)), "", 18, WHITE, 3),
        label("HomeStatText", rect((1, 1), (1, 1), (1, 1), (-8, -6), (72, 30)), "", 18, WHITE, 5),
        stat_bar("Away"),
        stat_bar("Home"),
    ],
}]}


def write(path, doc):
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


write(os.path.join(ROOT, "scenes", "tracker_panels.json"), {"objects": [canvas]})
write(os.path.join(ROOT, "resources", "templates", "StatCard.json"), stat_card)
