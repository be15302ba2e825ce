/*
 * Supplies the XML that the feed tests parse directly and serve over HTTP, so both paths are
 * checked against the same data. The documents belong together: kDrives holds the game id and
 * drive ids, kPlays the plays of one of those drives, and kTeamList the colours of both teams.
 * Tests compare exact values, positions and counts, so an edit here means changing them as well.
 * The constants are inline, so including files share one definition. Each raw string opens
 * directly with the XML declaration, because XML allows nothing before it, not even a line break.
 */
#pragma once

// Small documents in the shapes the game-data service and the resource store send, taken
// from the recorded KC v TEN wild-card game (2018-01-06).

#include <string>

namespace fixtures {

// Quarter 1 with the opening two drives, newest first.
inline const char kDrives[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Drives Id="2018010600" Week="WC">
  <AwayTeam Id="10" TriCode="TEN" Name="Titans" />
  <HomeTeam Id="16" TriCode="KC" Name="Chiefs" />
  <Unavailable>false</Unavailable>
  <Quarter Heading="2nd Quarter" Abbreviation="Q2">
    <Drive Id="2018010600-3" Team="KC" Plays="1" Result="">
      <Graphic Start="KC 19" End="KC 19" />
    </Drive>
  </Quarter>
  <Quarter Heading="1st Quarter" Abbreviation="Q1">
    <Drive Id="2018010600-2" Team="TEN" Plays="4" Result="Punt" />
    <Drive Id="2018010600-1" Team="KC" Plays="8" Result="Punt" />
  </Quarter>
</Drives>)";

// The plays of drive 2 (TEN), newest first. The punt names two players; the first play's
// description is a bare text node.
inline const char kPlays[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Plays Id="2018010600-2">
  <Drive Yards="7" Plays="4" Duration="0:54" FirstDowns="0" Start="TEN 25">
    <Team TriCode="TEN" Name="Titans" />
  </Drive>
  <Play Down="4-3" Start="TEN 32" Type="PUNT" Time="10:52" Quarter="Q1">
    <Description>(10:52) B.Kern punts 57 yards to KC 11, Center-B.Brinkley. T.Hill to KC 19 for 8 yards (B.Trawick).</Description>
    <Players>
      <PlayerCardXml>
        <Name>Brett Kern</Name>
        <ShortName>B.Kern</ShortName>
        <ImageUrl>https://img.example/t_headshot/w_400,h_600/kern.png?f=w_400,h_600</ImageUrl>
        <Position>P</Position>
        <Team>Titans</Team>
        <TeamTricode>TEN</TeamTricode>
      </PlayerCardXml>
      <PlayerCardXml>
        <ShortName>T.Hill</ShortName>
        <ImageUrl>https://img.example/hill.png</ImageUrl>
        <TeamTricode>KC</TeamTricode>
      </PlayerCardXml>
    </Players>
  </Play>
  <Play Down="3-3" Start="TEN 32" Type="PASS" Time="10:57" Quarter="Q1">
    <Description>(10:57) (Shotgun) M.Mariota pass incomplete deep left to C.Davis.</Description>
    <Players />
  </Play>
  <Play Type="RUSH">(11:42) D.Henry left tackle to TEN 32 for 7 yards (F.Zombo; D.Johnson).<Players /></Play>
</Plays>)";

// The two Stats groups hold 3 and 4 entries, which the reader joins into one list of 7. Rushing
// has no Max, which covers an absent attribute, and Id and State are present although their fields
// stay empty after reading. The ampersand is escaped in DownDistance and Down, and DownDistance
// reads back as "1st & 10".
inline const char kBoxScore[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Boxscore>
  <Id>2018010600</Id>
  <State>live</State>
  <DownDistance>1st &amp; 10</DownDistance>
  <Down>1st &amp; 10,KC 19</Down>
  <Quarter>1st</Quarter>
  <Yardline>KC 19</Yardline>
  <Venue>Arrowhead Stadium</Venue>
  <Clock>10:45</Clock>
  <GameState>INPROGRESS</GameState>
  <Timestamp>2018-01-06T21:41:12Z</Timestamp>
  <Week>WC</Week>
  <HomeTeam TriCode="KC" FullName="Kansas City Chiefs" Record="10-6" Score="0" Timeouts="3" />
  <AwayTeam TriCode="TEN" FullName="Tennessee Titans" Record="9-7" Score="0" Timeouts="3" />
  <Stats>
    <Stat Name="Total Yards" Home="22" HomeValue="22" Away="7" AwayValue="7" Max="29" />
    <Stat Name="Passing" Home="18" HomeValue="18" Away="0" AwayValue="0" Max="18" />
    <Stat Name="Rushing" Home="4" HomeValue="4" Away="7" AwayValue="7" />
  </Stats>
  <Stats>
    <Stat Name="First Downs" Home="1" HomeValue="1" Away="0" AwayValue="0" Max="1" />
    <Stat Name="Penalties" Home="1-7" HomeValue="1" Away="0-0" AwayValue="0" Max="1" />
    <Stat Name="Turnovers" Home="0" HomeValue="0" Away="0" AwayValue="0" Max="0" />
    <Stat Name="Possession" Home="3:03" HomeValue="183" Away="0:54" AwayValue="54" Max="237" />
  </Stats>
</Boxscore>)";

// The colours carry a leading # that the loader drops, so "#4B92DB" is read as "4B92DB". Only KC
// and TEN play in the recorded game, so the rows for JAX and LA must not affect either colour. JAX
// is the one row where the two codes differ, JAX against JAC.
inline const char kTeamList[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Teams>
  <Team TriCode="JAX" PrimaryColor="#006778" GSISTriCode="JAC" />
  <Team TriCode="KC" PrimaryColor="#E31837" GSISTriCode="KC" />
  <Team TriCode="LA" PrimaryColor="#002244" GSISTriCode="LA" />
  <Team TriCode="TEN" PrimaryColor="#4B92DB" GSISTriCode="TEN" />
</Teams>)";

}  // namespace fixtures
