// The help page and the program's icons.
#include <algorithm>

#include "media.h"
#include "core/bytes.h"

namespace media {

namespace {

// Builds the game's help page and its icons in memory. The page is one fixed text, while the icons
// are drawn by code: IconPicture paints a van on a large canvas and averages it down to colours
// plus a separate alpha channel, and EncodeIcon or EncodePng turns that pair into file bytes.
// MakeDocuments puts the finished files into the caller's MediaFiles, and IconPng gives the same
// drawing as a PNG at a size the caller chooses. The page quotes figures that live in other code,
// such as the six times enlarged picture and the 30 minutes of race time, so a change there needs
// one here.
const char kHelpPage[] = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Trolvan Races - Help</title>
<style>
body { font-family: Verdana, Arial, sans-serif; max-width: 46em; margin: 2em auto; padding: 0 1em;
       background: #fbf8ef; color: #2a2a2a; line-height: 1.45; }
h1 { color: #1f5fc8; border-bottom: 3px solid #e8c020; padding-bottom: .2em; }
h2 { color: #2e7a3a; margin-top: 1.6em; }
table { border-collapse: collapse; margin: .5em 0; }
td, th { border: 1px solid #c8c0a0; padding: .3em .7em; text-align: left; vertical-align: top; }
th { background: #efe6c8; }
kbd { background: #fff; border: 1px solid #999; border-radius: 3px; padding: 0 .35em;
      font-family: inherit; box-shadow: 0 1px 0 #999; }
.van { display: inline-block; width: .9em; height: .9em; border-radius: 2px; margin-right: .3em;
       vertical-align: -0.1em; }
</style>
</head>
<body>
<h1>Trolvan Races</h1>

<p>Four passenger vans race three laps round a sunny lowland village: past the nipa huts on
their stilts, the sari-sari store, the water tower, the waiting sheds and the coconut palms, and
round the grey carabao that grazes beside the road on the far side of the village.</p>

<p>You drive the <span class="van" style="background:#1f5fc8"></span>blue van. The computer
drives the <span class="van" style="background:#2e9a3a"></span>green, the
<span class="van" style="background:#e8c020"></span>yellow and the
<span class="van" style="background:#7a3ab0"></span>purple one.</p>

<h2>Starting a race</h2>
<p>Choose <b>File &gt; Start</b> in the launcher window, or press <kbd>Enter</kbd>. The race
window opens with the four vans on the start line, and the race begins after a
<b>five-second countdown</b> on the starting light.</p>
<p><b>File &gt; Exit</b> closes the launcher and ends the game.</p>
<p>When the screen has no full-screen mode of the chosen size, the game asks whether to race in
a window instead. Answering <b>No</b> ends the game; turn on <i>Windowed</i> in the options, or
choose another size, to race without the question.</p>

<h2>Driving</h2>
<p>Drive with the mouse, the keyboard, a game pad or a joystick. Whichever you used last
drives: press a driving key and the keys take over, move the mouse and it takes the van back,
move a pad's stick or press a trigger and the pad drives.</p>
<h3>Mouse</h3>
<p>Where the mouse pointer stands over the race window sets both the steering and the
throttle:</p>
<ul>
<li><b>Left and right</b>: the pointer's distance from the middle of the window sets how hard
the van steers. At the left edge it steers fully left, at the right edge fully right.</li>
<li><b>Up and down</b>: above the middle the van accelerates, the higher the faster (full
throttle at the top edge); below the middle it brakes and then reverses (full reverse at the
bottom edge). With the pointer in the middle the van rolls out.</li>
</ul>
<h3>Keyboard</h3>
<table>
<tr><th>Key</th><th>What it does</th></tr>
<tr><td><kbd>&larr;</kbd> or <kbd>A</kbd>, <kbd>&rarr;</kbd> or <kbd>D</kbd></td><td>steer
left, right: the wheel turns to full lock in about a quarter of a second, and back to the
middle as fast when you let go</td></tr>
<tr><td><kbd>&uarr;</kbd> or <kbd>W</kbd></td><td>full throttle</td></tr>
<tr><td><kbd>&darr;</kbd> or <kbd>S</kbd></td><td>brake; once the van stands, reverse</td></tr>
</table>
<p>With neither throttle key held the van rolls to a stop, and a van going the other way is
braked to a stop before it drives the way you ask.</p>
<h3>Game pad</h3>
<p>A game pad works the moment it is plugged in, and may be pulled out at any time: the
keyboard and the mouse take over.</p>
<table>
<tr><th>Control</th><th>What it does</th></tr>
<tr><td>left stick</td><td>steers, gently near the middle and sharply at the ends; a small
dead zone in the middle does nothing</td></tr>
<tr><td>right trigger</td><td>throttle</td></tr>
<tr><td>left trigger</td><td>brakes, then reverses</td></tr>
<tr><td>Start</td><td>pause; press again to go on</td></tr>
<tr><td>Back</td><td>restart the race from the start line</td></tr>
</table>
<p>On Windows the game reads pads through XInput (Xbox controllers and the many pads that work
like them). On Linux it reads every pad that SDL's controller database knows; a pad it does
not know can be described in a file <code>gamecontrollerdb.txt</code> in SDL's format
(<code>GUID,name,mapping,...,platform:Linux,</code> lines and <code>#</code> comments) in the
folder that holds <code>options.opt</code>. A file with a line that is not a mapping is
skipped, and the game says so on its standard error.</p>
<h3>Joystick</h3>
<p>Turn on <i>Joystick</i> in the options to read the first joystick. The stick's left and
right steer (gently near the middle, sharply at the ends); forward accelerates and back brakes
and reverses. While it is read it overrides the mouse; a driving key or a pad takes over when
used, and the joystick takes the van back when it moves.</p>
<h3>The ground</h3>
<p>Stay on the road: rough ground beside it slows the van, heavy ground (the rice fields and
the thicket) slows it much more. Huts, sheds, fences, walls, palms and the buildings are solid;
hitting one throws the van back. Vans that touch bump each other apart.</p>

<h2>Keys</h2>
<table>
<tr><th>Key</th><th>What it does</th></tr>
<tr><td><kbd>Enter</kbd></td><td>start the race (in the launcher window)</td></tr>
<tr><td>arrow keys or <kbd>W</kbd> <kbd>A</kbd> <kbd>S</kbd> <kbd>D</kbd></td><td>drive (see
above)</td></tr>
<tr><td><kbd>P</kbd></td><td>pause; press again to go on</td></tr>
<tr><td><kbd>R</kbd></td><td>restart the race from the start line; held, the race stays at
the start</td></tr>
<tr><td><kbd>Q</kbd> or <kbd>Esc</kbd></td><td>quit the game</td></tr>
<tr><td><kbd>Alt</kbd>+<kbd>?</kbd> or <kbd>Alt</kbd>+<kbd>/</kbd></td><td>open the About box</td></tr>
</table>

<h2>The race</h2>
<ol>
<li>The four vans line up at the start. A <b>5-second countdown</b> runs on the starting light;
the vans stand still until it is over.</li>
<li>The race is <b>three laps</b>. A lap counts when a van comes back to the start
<b>after passing the carabao</b> on the far side of the village; cutting across without passing
it counts nothing.</li>
<li>The first van to finish its third lap wins. The panel at the bottom of the window shows
the winner and the race time, the vans may still drive, and after <b>10 seconds</b> the race
starts over.</li>
</ol>
<p>The panel also shows the starting light, a speed gauge (a dial marked mph, without
numbers: the fuller it is, the faster you go), the race time and the laps.</p>

<h2>Options</h2>
<p><b>File &gt; Options ...</b> in the launcher window opens the Options dialog:</p>
<table>
<tr><th>Setting</th><th>Meaning</th></tr>
<tr><td>Windowed</td><td>race in a window instead of full screen</td></tr>
<tr><td>Window Size</td><td>640 x 480, 800 x 600 or 1024 x 768; the last opens a window of
1024 x 720</td></tr>
<tr><td>Background Music</td><td>play a village tune under the engines during the race</td></tr>
<tr><td>Lights</td><td>draw the village with lighting</td></tr>
<tr><td>Joystick</td><td>drive with a joystick instead of the mouse</td></tr>
<tr><td>High Quality Textures</td><td>keep the textures' full colour (uses more video
memory)</td></tr>
</table>
<p>The settings are saved when the dialog is closed with <b>OK</b>, in the file
<code>options.opt</code> in the <code>media</code> folder beside the program (a game installed
from the Linux package keeps it in <code>~/.config/trolvan-races</code>), and they take
effect at the next start. The file holds the six settings as six 4-byte little-endian numbers
in this order: the window width (640, 800 or 1024), windowed, lights, background music,
joystick, high-quality textures (1 for on, 0 for off). Deleting the file brings back the
built-in settings: 640 x 480, full screen, no lights, no music, no joystick, low-quality
textures.</p>

<h2>Controls and Sound</h2>
<p><b>File &gt; Controls and Sound ...</b> sets what the Options dialog does not. Each value
has a <b>-</b> and a <b>+</b> button:</p>
<table>
<tr><th>Setting</th><th>Meaning</th></tr>
<tr><td>Steering sensitivity</td><td>how hard a stick steers, 50 to 200 per cent in steps of
10</td></tr>
<tr><td>Stick dead zone</td><td>how far a stick moves before it steers, 0 to 50 per cent of its
travel in steps of 5</td></tr>
<tr><td>Effects volume</td><td>the engines and the crashes, 0 to 100 per cent</td></tr>
<tr><td>Music volume</td><td>the background music, 0 to 100 per cent</td></tr>
<tr><td>Computer drivers</td><td>Easy, Normal or Hard</td></tr>
<tr><td>HUD size</td><td>the panel as drawn, twice as large, or as wide as the window</td></tr>
</table>
<p>They are kept in <code>settings.txt</code> beside <code>options.opt</code>.</p>

<h2>Time trial, ghost and records</h2>
<p><b>File &gt; Time Trial</b> races you alone round the chosen village, without the computer
vans, against a <b>ghost</b>: your best race on this village driven again as a see-through van
that nothing collides with. Before you have won a race there, there is no ghost.</p>
<p>Every race keeps the village's <b>records</b>: the best lap and the best race (a race you
won), each with its date. The panel's result line says when one falls, for example
<i>New best lap 1:28.40</i>, and the replay that set it is kept beside the other replays. The
records live in <code>records.txt</code> in the <code>media</code> folder (a game installed
from the Linux package keeps it in <code>~/.local/share/trolvan-races</code>). The Village
dialog shows each village's records.</p>

<h2>The cup</h2>
<p><b>File &gt; Cup</b> races a cup: one race round each village of the cup in turn, at first
the three that come with the game, Lowland, Riverside and Market, against the computer drivers
at the skill chosen in Controls and Sound. To race other villages, tick <b>In the cup</b>
beside each of them in <b>File &gt; Village ...</b>: the cup races the ticked ones in the
dialog's order, your own painted villages among them, and <code>settings.txt</code> keeps
them. With none ticked the cup is the three that come with the game. Each race gives points for the places: <b>10</b> for a win, <b>6</b> for second,
<b>3</b> for third and <b>1</b> for fourth. A win is worth more than a second and a third
together, so winning races wins cups, and the last van still scores. Equal points go to the
van with more wins (then more seconds, then more thirds), and then to the one that placed
better in the last race.</p>
<p>After each race the result board in the middle of the window shows the race's result and
below it the cup's table, a row for each van with its place and its points, and the next
village; the board shows in a cup even with the race information turned off. When the result
pause is over, the next village's race starts in the same window. After the last race the
board names the cup's winner, and then the launcher opens again. <kbd>R</kbd>
restarts the race being run; <kbd>Q</kbd> or <kbd>Esc</kbd> leaves the cup for the launcher.
Every race of a cup is kept as a replay like any other, and your points are kept in the
records as the best of that list of villages.</p>
<p><code>trolvan --cup</code> starts a cup from the command line, and
<code>trolvan --cup Market,Lowland</code> races your own list of villages, by the names the
Village dialog shows, for that cup only.</p>

<h2>Replays</h2>
<p>Every race you start is recorded and kept as a replay in the <code>replays</code> folder
(the last 20 are kept, and the replays that set a record beyond them).</p>
<ul>
<li><b>File &gt; Watch Replay ...</b> chooses a replay file and plays it in the race
window.</li>
<li><b>File &gt; Watch Best Race</b> plays the best race of the chosen village; when there is
none yet the game says so.</li>
</ul>
<table>
<tr><th>Key</th><th>While a replay plays</th></tr>
<tr><td><kbd>P</kbd></td><td>pause; press again to go on</td></tr>
<tr><td><kbd>F</kbd></td><td>four times as fast, and back</td></tr>
<tr><td><kbd>&larr;</kbd> and <kbd>&rarr;</kbd></td><td>jump 10 seconds back or on</td></tr>
<tr><td><kbd>Q</kbd> or <kbd>Esc</kbd></td><td>back to the launcher</td></tr>
</table>
<p>A replay ends on its race's result line. The console program <code>trolvan-replay</code>
races a replay file again and prints its village, frames, seconds, result and race
digest.</p>

<h2>Two to four players on one screen</h2>
<p><b>File &gt; Start for Two</b> races two players on one screen against the computer: the
window splits into a top half for player 1 (the blue van: the arrow keys, the mouse or the
first game pad) and a bottom half for player 2 (the green van: <kbd>W</kbd> <kbd>A</kbd>
<kbd>S</kbd> <kbd>D</kbd> or the second pad). <code>trolvan --players 3</code> or
<code>4</code> splits it into quarters for the third and fourth pads; in a race of three the
fourth quarter shows the village from above. Each view has its own camera and panel;
<kbd>P</kbd>, <kbd>R</kbd> and <kbd>Q</kbd>, and every pad's Start and Back, act for everyone.
A pad pulled out leaves its van to the computer until it is back. These races are kept as
replays, but only races of one player count for the records.</p>

<h2>Racing friends over the network</h2>
<p>Up to four players race one race, Windows and Linux alike. One player hosts with
<b>File &gt; Host Network Race ...</b>: the game lists the addresses to give your friends, and the
lobby opens in the race window, where <kbd>Enter</kbd> starts the race. The others choose
<b>File &gt; Join Network Race ...</b> and type the host's address and port (for example
<code>192.168.1.20:25252</code>). Each player drives a van, the host the blue one; the computer
drives the rest. Everyone races the host's village with the host's computer drivers; a player who
lacks the village gets its map from the host, checked as the map checker checks it, and keeps
it among the player's villages. A host may set a race code, which every player who joins must
give. A player who quits or goes silent for five seconds is taken over by a
computer driver.</p>

<h2>Starting from a command line</h2>
<table>
<tr><th>Command</th><th>What it does</th></tr>
<tr><td><code>trolvan --village NAME</code> or <code>--village FILE</code></td><td>races that
village, or the map in that file, for this run</td></tr>
<tr><td><code>trolvan --list-villages</code></td><td>prints each village with its corners and
lap, or why it cannot be raced</td></tr>
<tr><td><code>trolvan --cup [NAME,NAME...]</code></td><td>races a cup of the three villages,
or of the villages named</td></tr>
<tr><td><code>trolvan --replay FILE</code></td><td>plays a replay, as File &gt; Watch Replay
does</td></tr>
<tr><td><code>trolvan --host PORT [--start-when N]</code></td><td>hosts a network race; with
<code>--start-when</code> it starts by itself once N players are in</td></tr>
<tr><td><code>trolvan --join ADDRESS:PORT [--name NAME]</code></td><td>joins a network race,
with the name the lobby shows</td></tr>
<tr><td><code>--code WORD</code></td><td>with <code>--host</code>, the race code every player
must give; with <code>--join</code>, the code given</td></tr>
<tr><td><code>trolvan --players N</code></td><td>races N players (2 to 4) on one screen</td></tr>
<tr><td><code>trolvan --help</code>, <code>--version</code></td><td>prints how to start the
game, or its version</td></tr>
</table>

<h2>Files</h2>
<p>Everything the game reads lives in the <code>media</code> folder beside the program (in
<code>/usr/share/games/trolvan-races/media</code> when installed from the Linux package): the
track map <code>map.bmp</code>, the models (<code>*.a3f</code>), the textures and pictures
(<code>*.bmp</code>), the sounds (<code>trol.wav</code>, <code>crash.wav</code>), the music
(<code>music.wav</code>) and this page.</p>
<p>What the game writes: <code>options.opt</code> and <code>settings.txt</code> (the
settings), <code>records.txt</code> (the records and the cups' best points), the <code>replays</code> folder and, when you
add a village of your own, the <code>villages</code> folder. A copy of the game unpacked
anywhere keeps them all in its <code>media</code> folder; the game installed from the Linux
package keeps the settings in <code>~/.config/trolvan-races</code> and the rest in
<code>~/.local/share/trolvan-races</code>.</p>

<h2>Villages</h2>
<p>Three villages come with the game: Lowland, today's village of rice fields and the
carabao; Riverside, a long lap of dirt lanes through the paddies and a back straight along the
river; and Market, a tight village of twenty-six corners between the stalls and huts. Choose
one in <b>File &gt; Village ...</b>; the choice is kept in <code>settings.txt</code> beside
<code>options.opt</code>. The dialog shows each village's picture, its corners, the length of
its lap and its records: the best lap and the best race with their dates, and its
<b>In the cup</b> box, ticked for the villages the cup races. A map you painted and added is
listed too; one the game cannot race shows why and cannot be chosen.</p>

<h2>Help and About</h2>
<p><b>Help &gt; HTML Help ...</b> opens this page in the desktop's web browser: without a
browser nothing opens, and the page is <code>help.htm</code> in the <code>media</code>
folder. <b>Help &gt; About ...</b> shows the version. Trolvan Races, GLTrolvan Version 1.0,
Tarnwick Software.</p>
<h2>Painting your own village</h2>
<p>The whole village is one picture, <code>map.bmp</code> in the <code>media</code> folder: a
Windows bitmap whose top-left 128 x 128 pixels are the map. Each pixel is a square of ground
12 units wide; left to right in the picture is one way across the village, top to bottom the
other, and the vans start facing down the picture. Keep a copy of the old map, paint with any
program that saves a 24-bit BMP, and keep every colour exact: no smoothing, no blurred brushes,
no JPEG.</p>

<h3>The legend</h3>
<p>The first 16 pixels of the top row are the map's own legend: pixel 0 has the colour that
means role 0, pixel 1 the colour of role 1, and so on, so you choose the 16 colours. Every
pixel takes the role whose legend colour it matches exactly; a pixel of any other colour is
clear ground with nothing on it, and clear ground is road: a soft brush edge or a white
background becomes road the vans and the walk take for the lap. If two legend pixels have the same colour, the lower number
wins and the other role cannot be painted. The legend's pixels are cells of their roles too:
a store, a house, a water tower, a carabao or a start that is not painted anywhere else stands
on its legend pixel at the top edge.</p>
<table>
<tr><th>Pixel</th><th>Role</th><th>Ground</th><th>What stands there</th><th>The game keeps</th></tr>
<tr><td>0</td><td>heavy ground</td><td>slows a van a lot</td><td></td><td></td></tr>
<tr><td>1</td><td>rough ground</td><td>slows a van</td><td></td><td></td></tr>
<tr><td>2</td><td>clear ground</td><td>road</td><td></td><td></td></tr>
<tr><td>3</td><td>water tower</td><td>heavy</td><td>the water tower</td><td>one: the last painted</td></tr>
<tr><td>4</td><td>street, up and down</td><td>road</td><td>a street tile</td><td rowspan="2">1024 street tiles of both kinds</td></tr>
<tr><td>5</td><td>street, across</td><td>road</td><td>a street tile, turned</td></tr>
<tr><td>6</td><td>store</td><td>heavy</td><td>the store</td><td>one: the last painted</td></tr>
<tr><td>7</td><td>corner street</td><td>a corner of the lap</td><td>a corner tile; the computer vans steer for it</td><td>32, the legend's own among them</td></tr>
<tr><td>8</td><td>wall</td><td>heavy</td><td>a wall</td><td>32</td></tr>
<tr><td>9</td><td>palm</td><td>heavy</td><td>a coconut palm</td><td>32</td></tr>
<tr><td>10</td><td>carabao</td><td>rough</td><td>the carabao, the lap checkpoint</td><td>one: the last painted</td></tr>
<tr><td>11</td><td>house</td><td>heavy</td><td>the house</td><td>one: the last painted</td></tr>
<tr><td>12</td><td>kubo</td><td>heavy</td><td>a nipa hut</td><td>32</td></tr>
<tr><td>13</td><td>start</td><td>road</td><td>the start line</td><td>one: the last painted</td></tr>
<tr><td>14</td><td>fence</td><td>rough</td><td>a fence of three panels</td><td>32</td></tr>
<tr><td>15</td><td>shelter</td><td>heavy</td><td>a waiting shed</td><td>32</td></tr>
</table>
<p>"The last painted" counts in reading order, left to right along each row, the rows from the
top. Once a list is full, further pixels of its role place nothing, but their ground still
slows the vans as the table says. The 1024 street tiles include the legend's own two pixels
(4 and 5): a map whose streets match neither legend colour keeps just those two, and its
road is bare ground in the game. A map with more street pixels than that is refused by the
checker, which names the cell from which the game's road would be bare ground. Your van hits the water tower, store, house, walls, palms,
huts, fences and sheds; the computer vans drive through them but are slowed by their ground.</p>
<p>The game shows neither the kind of ground nor the lap's direction. Heavy, rough and clear
ground look the same in the game: the three kinds differ only in how much they slow a van, so
paint them as the legend says, not by how the village should look. And the vans always leave
the start down the picture, whichever way round you meant the lap to run: the lap's direction
is where the start stands on it, nothing else.</p>

<h3>What the road must look like</h3>
<p>The computer vans find the lap by following the road from the start:</p>
<ul>
<li>Start from <code>trolvan-mapcheck --template START.bmp</code>: a map with the legend, rough
ground inside a frame of heavy ground and a small closed lap, ready to paint over.</li>
<li>From the start the lap goes <b>down the picture</b>: the first corner pixel straight below
the start, in the same column, is corner 1.</li>
<li>Roads run <b>straight</b> along a row or a column from corner to corner, and every turn is
a <b>right angle on a corner pixel</b>.</li>
<li>Beside each corner the road goes on <b>two cells away</b>, on the side the lap turns to:
at a corner reached going up or down the picture the game looks two cells to the right, then
two cells to the left; at one reached going across, two cells down, then two cells up. The
cell it finds must be road (street, clear ground, the start, or a corner already passed). Keep
anything else two cells beside a corner off the side the lap does not turn to.</li>
<li>After the last corner the road leads straight <b>back down into the start</b>: the last
corner stands in the start's column, above it.</li>
<li>Every corner pixel belongs to the lap: the vans also steer for corners off the lap.</li>
<li>Paint the <b>carabao beside the road</b>, less than five cells from it, and <b>far round
the lap</b>: at least a third of the lap from the start either way, best about halfway. A lap
counts only when a van has come within about 56.6 units of it (or of the road beside it: the
vans cut the corners) driving the lap's way, and then comes down through the start, within 20
units of it or across its row beside it. A carabao near the start would let a van pass it and
turn back for a lap: the checker refuses such a map. Keep the road down into the start long
and free of corners: the computer vans come down onto your van parked there. A computer van
held up for a few seconds backs out and goes round what holds it; one that still gets
nowhere is put back on the road at its last corner (or past where it stuck), facing on.</li>
</ul>

<h3>Checking a map</h3>
<p>The program <code>trolvan-mapcheck</code> (<code>trolvan-mapcheck.exe</code> on Windows),
beside the game, tells you what the game will make of a map before you play it. Run it from a
terminal (a command prompt on Windows):</p>
<pre>trolvan-mapcheck MAP.bmp [--picture OUT.bmp] [--race [SEED]]
trolvan-mapcheck --template OUT.bmp
trolvan-mapcheck --add MAP.bmp [NAME]</pre>
<ul>
<li>It lists the legend's colours and roles, how many pixels of each role the game keeps and
what a full list drops, the start, the lap corner by corner in driving order with its cells,
positions and length, and how far the carabao stands from the route. It warns of what the game
accepts silently: two legend colours alike, no start of the map's own, objects on the route, a
picture smaller than 128 x 128, pixels of no legend colour (with the legend colour each is
nearest to), a role with nothing but its legend pixel while a colour a step off it is common.
When the legend sits in the bottom row (<i>&ldquo;legend found in the bottom row: flipped upside
down?&rdquo;</i>), backwards at the right (<i>&ldquo;mirrored?&rdquo;</i>) or with each colour repeated
(<i>&ldquo;scaled 2 times?&rdquo;</i>) it says that first and alone: <i>&ldquo;Nothing else is checked: every
other line would only repeat this one.&rdquo;</i> Where the lap stops early it names the corner,
the way the walk came and what it found two cells to either side, and a <i>Mend</i> line
points at the cause: a stray corner pixel off the lap (<i>&ldquo;the lap does not close because of
1 corner pixel off it, at (60, 60)&rdquo;</i>, <i>&ldquo;Mend: paint over the corner pixel at (60, 60)
with the ground or the street round it; the lap closes without it.&rdquo;</i>), a start on an across
street (<i>&ldquo;Mend: put the start on an up-and-down street, with the lap going on straight below
it to its first corner.&rdquo;</i>), more streets than the game keeps (<i>&ldquo;3287 street pixels, more
than the 1024 street tiles the game keeps: from cell (41, 92) on ... bare ground in the
game&rdquo;</i>), a carabao too near the start (<i>&ldquo;the carabao stands 120 units on from the start
along a lap of 2640, under a third of it&rdquo;</i>).</li>
<li><code>--add MAP.bmp [NAME]</code> checks the map, races it, and when the game can race it
copies it into your villages folder as NAME (a plain file name; the map's own name if none is
given). It never replaces a village already there, nor one shipped with the game.</li>
<li><code>--picture OUT.bmp</code> writes the map six times enlarged with the route drawn over
it in driving order: numbered corners, the start marked S, the carabao's circle that a van
must enter, a red cross where an open lap stops (and the two cells it looked at, in orange),
and orange squares round corners the lap never reaches.</li>
<li><code>--race</code> races the three computer vans on the map with the game's own driving,
your van parked at the start, up to 30 minutes of game time in about a second, and gives
their lap times and the winner, and where each was held up longest and by what. A map the
check refuses is not raced (<i>&ldquo;Race: not run.&rdquo;</i>): its figures would say nothing. Each of
these is a problem, named with its place: a van that gets no nearer to its corner for more
than 10 s (<i>&ldquo;the race jams: the green van got no nearer to its corner for 12 s from 124 s
on, at cell (30, 60), against the parked blue van&rdquo;</i>) or that the game has to put back on the
road three times on the way to one corner (<i>&ldquo;the game put the yellow van back on the route
15 times on its way to one corner, held each time near cell (72, 70), on heavy ground&rdquo;</i>); a
lap over twice the race's median lap (<i>&ldquo;a lap held up: the purple van's lap 2 took 250.10
s, over twice the median lap of 100.00 s&rdquo;</i>); a race without a winner (<i>&ldquo;no winner: no van
finished three laps&rdquo;</i>); a van passing the start without a lap counted, with how near it
came to the carabao on that round and whether a bump threw it. The same SEED (1 if none is
given) gives the same race.</li>
</ul>
<p>The last lines are for scripts: <code>corners N on the lap, M corner pixels with the
legend's</code> (the legend's own corner pixel is no corner of the lap), then <code>lap closed LENGTH</code>
or <code>lap open COLUMN ROW</code> (where the walk stopped), <code>checkpoint DISTANCE</code>,
and with <code>--race</code> <code>race WINNER SECONDS</code>, <code>race none SECONDS</code> or
<code>race not run</code>, and <code>lost laps N</code>; a picture the wrong way round gives
<code>picture flipped</code>, <code>picture mirrored</code> or <code>picture scaled</code> alone.
It ends with 0 when the game can race the map, 1 when the game loads it but cannot race it
(or, with <code>--race</code>, the race jams, holds a van up for a lap, has no winner or loses a
lap), and 2 when the file is not a readable map.
When the check is happy, <code>--add</code> puts your picture into your villages folder: <code>media/villages</code>
beside the program, or <code>~/.local/share/trolvan-races/villages</code> (or
<code>$XDG_DATA_HOME/trolvan-races/villages</code>) for the game installed from the Linux
package. <b>File &gt; Village ...</b> then lists it under its file name with its picture, its
corners and the length of its lap, and races it once chosen; <code>trolvan --village
FILE</code> races any map for one run, and <code>trolvan --list-villages</code> prints every
village with its corners and lap, or why it cannot be raced.</p>
</body>
</html>
)";

// The icon: the blue van from the side on a sunny disc, drawn large and filtered down.
RgbImage IconPicture(int size, std::vector<uint8_t>& alpha) {
    // Each icon pixel is drawn as a block of 8 x 8 canvas pixels, which gives 64 steps of
    // smoothing at the edges. An icon of 32 uses a canvas of 256 x 256, one of 16 a canvas of 128
    // x 128.
    const int k = 8, big = size * k;
    Canvas c(big, big);
    // The canvas holds colours only, so this map remembers which of its pixels were drawn at all:
    // 1 for drawn, 0 for outside the icon. The alpha channel is worked out from it. The cast comes
    // before the multiplication so that the product is computed as size_t.
    std::vector<uint8_t> cover(static_cast<size_t>(big) * big, 0);
    // Fills a rectangle given as fractions of the icon's side, so the same drawing serves every
    // size. The fractions must stay within 0 to 1, because the index into cover is not checked
    // here.
    auto paint = [&](float x0, float y0, float x1, float y1, uint32_t colour) {
        // The start is cut down to a whole pixel and the end takes in a pixel that is only partly
        // reached, so a rectangle grows outward by less than one pixel. At size 32 the road's 0.66
        // to 0.74 is 168.96 to 189.44, which fills rows 168 to 189.
        for (int y = static_cast<int>(y0 * big); y < y1 * big; ++y)
            for (int x = static_cast<int>(x0 * big); x < x1 * big; ++x) {
                c.Set(x, y, Hex(colour));
                // Rectangles must mark cover too, not just the disc behind them: the road's lower
                // corners reach a little past the disc's edge and would otherwise be left out of
                // the icon.
                cover[static_cast<size_t>(y) * big + x] = 1;
            }
    };
    // Fills a circle, with centre and radius as fractions of the icon's side. It tries every
    // canvas pixel, which is simple and quick enough at these sizes.
    auto disc = [&](float cx, float cy, float r, uint32_t colour) {
        for (int y = 0; y < big; ++y)
            for (int x = 0; x < big; ++x) {
                // The half moves the test to the middle of the pixel, so a circle centred at 0.5
                // comes out the same on both sides. Comparing squares in the next line saves a
                // root.
                const float dx = (x + 0.5f) / big - cx, dy = (y + 0.5f) / big - cy;
                if (dx * dx + dy * dy <= r * r) {
                    c.Set(x, y, Hex(colour));
                    cover[static_cast<size_t>(y) * big + x] = 1;
                }
            }
    };
    // From here on the order of the calls is the order of the layers: each shape covers what was
    // drawn before it, so moving a line can hide a part of the van.
    disc(0.5f, 0.5f, 0.49f, 0xF2C230);
    // The smaller, lighter disc leaves a darker rim 0.06 wide, just under 2 pixels at size 32 and
    // just under 1 at size 16.
    disc(0.5f, 0.5f, 0.43f, 0xF8DA60);
    paint(0.06f, 0.66f, 0.94f, 0.74f, 0x5E5F63); // road
    // The same blue as the player's van on the help page. The body's lower edge at 0.68 overlaps
    // the road's upper edge at 0.66, so no strip of the disc shows between them.
    paint(0.1f, 0.3f, 0.86f, 0.68f, 0x1F5FC8);   // body
    // It starts where the body ends, at 0.86, but its top is lower, 0.44 against 0.3. That step
    // gives the van its front, facing right.
    paint(0.86f, 0.44f, 0.95f, 0.68f, 0x1F5FC8); // bonnet
    // One dark band for all the windows; the two body-coloured bars after it cut it into three
    // panes.
    paint(0.15f, 0.35f, 0.8f, 0.47f, 0x2D4A63);  // windows
    // The bars must come after the band. They leave panes from 0.15 to 0.40, 0.44 to 0.60 and 0.64
    // to 0.80.
    paint(0.4f, 0.35f, 0.44f, 0.47f, 0x1F5FC8);
    paint(0.6f, 0.35f, 0.64f, 0.47f, 0x1F5FC8);
    // The stripe runs over body and bonnet alike. At size 32 it fills canvas rows 133 to 140,
    // three of them in icon row 16 and five in row 17, so in the icon it is two blended rows and
    // not one sharp line.
    paint(0.1f, 0.52f, 0.95f, 0.55f, 0xF2F2F2); // stripe
    // It ends at 0.28 while the body begins at 0.3, so a thin line of the disc shows between rail
    // and roof: canvas rows 72 to 75 at size 32, half an icon pixel.
    paint(0.16f, 0.25f, 0.8f, 0.28f, 0xC9CDD2); // roof rail
    // A pale patch at the bonnet's front end, right above the stripe. At size 32 both fill canvas
    // row 133, and the patch wins there because it is drawn later.
    paint(0.9f, 0.47f, 0.95f, 0.52f, 0xFFF6C8);
    // The wheels come last, so they lie over both the body and the road. Their lowest point is
    // 0.68 + 0.1 = 0.78, a little below the road's lower edge at 0.74.
    for (float x : {0.27f, 0.76f}) {
        disc(x, 0.68f, 0.1f, 0x1E1E20);
        // The hub follows its own tyre inside the loop; drawn first, it would vanish under the
        // larger disc.
        disc(x, 0.68f, 0.045f, 0xB9BDC2);
    }
    RgbImage small;
    small.width = small.height = size;
    // Three bytes a pixel, red, green, blue, with no padding between rows; the index at * 3
    // further down depends on that.
    small.rgb.resize(static_cast<size_t>(size) * size * 3);
    // Whatever the caller's vector held is replaced: afterwards it has one byte a pixel, in the
    // same order as the picture.
    alpha.assign(static_cast<size_t>(size) * size, 0);
    // Shrinks the canvas by averaging, one 8 x 8 block for each icon pixel. Colour and alpha are
    // worked out apart, so that a pixel at the edge keeps its colour and only its alpha falls.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Both start afresh for each icon pixel; covered counts the drawn canvas pixels in its
            // block, from 0 to 64.
            float sum[3] = {}, covered = 0;
            for (int j = 0; j < k; ++j)
                for (int i = 0; i < k; ++i) {
                    // The canvas pixel within the block: icon pixel (5, 3) reads columns 40 to 47
                    // and rows 24 to 31.
                    const int bx = x * k + i, by = y * k + j;
                    // Pixels that were never drawn are left out of the average, otherwise the
                    // canvas background would tint the icon's edge.
                    if (!cover[static_cast<size_t>(by) * big + bx])
                        continue;
                    const Rgb p = c.Get(bx, by);
                    sum[0] += p.r, sum[1] += p.g, sum[2] += p.b;
                    covered += 1;
                }
            const size_t at = static_cast<size_t>(y) * size + x;
            // The sum is divided by the drawn pixels only, not by 64. A block with 16 pixels of
            // the rim and 48 undrawn ones thus keeps the rim's full colour. A block with nothing
            // drawn gets black, and the test keeps it from dividing by zero.
            for (int ch = 0; ch < 3; ++ch)
                small.rgb[at * 3 + ch] =
                    static_cast<uint8_t>(covered > 0 ? std::lround(sum[ch] / covered * 255) : 0);
            // Alpha is the drawn share of the block: 64 of 64 gives 255, 16 of 64 gives 63.75,
            // rounded to 64, and none gives 0. The result cannot pass 255, so the cast to a byte
            // loses nothing.
            alpha[at] = static_cast<uint8_t>(std::lround(covered / (k * k) * 255));
        }
    return small;
}

// A Windows icon file with one 32-bit image and its AND mask.
std::vector<uint8_t> EncodeIcon(const RgbImage& picture, const std::vector<uint8_t>& alpha) {
    // Only the width is read, and it serves as the height as well: the picture must be square and
    // alpha must hold n x n bytes, as IconPicture makes them.
    const int n = picture.width;
    // The mask has one bit a pixel, and its rows are padded to whole groups of 32 bits. A width of
    // 32 needs 4 bytes, and a width of 16 also takes 4, though its bits fill only 2.
    const int maskRow = ((n + 31) / 32) * 4;
    // The 40-byte header, four bytes a pixel and the mask. For n = 32 that is 40 + 4096 + 128 =
    // 4264, for n = 16 it is 40 + 1024 + 64 = 1128. The bytes written after the directory entry
    // must add up to this number, because readers use it to find the image's end.
    const uint32_t imageBytes = 40 + n * n * 4 + maskRow * n;
    std::vector<uint8_t> out;
    // The file header, three 16-bit fields, begins with a reserved zero. All numbers in the file
    // are little-endian.
    AppendLe16(out, 0);
    AppendLe16(out, 1); // icon
    AppendLe16(out, 1); // one image
    // Width, then height, each in a single byte. The cast turns 256 into 0, which is how the
    // format writes 256; larger sizes cannot be stated here.
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(0); // no palette
    // A reserved byte that stays zero.
    out.push_back(0);
    AppendLe16(out, 1);  // planes
    AppendLe16(out, 32); // bits per pixel
    AppendLe32(out, imageBytes);
    // The image follows straight after the 6-byte file header and one directory entry of 16 bytes:
    // 6 + 16 = 22. A second image would need another entry and move this offset.
    AppendLe32(out, 22); // offset of the image
    // A bitmap header starts here and gives its own length first. An icon's image has no bitmap
    // file header before it, unlike a .bmp file.
    AppendLe32(out, 40);
    AppendLe32(out, n);
    // The format counts the mask's rows in the height, so an icon of 32 says 64 here, while the
    // directory entry above gives the plain 32.
    AppendLe32(out, n * 2); // colour rows and mask rows
    // Planes and bits per pixel again, this time for the bitmap header; they have to agree with
    // the directory entry.
    AppendLe16(out, 1);
    AppendLe16(out, 32);
    // Zero means that the pixels are not compressed.
    AppendLe32(out, 0);
    // The bytes after the header, which is imageBytes less 40: 4224 for an icon of 32.
    AppendLe32(out, n * n * 4 + maskRow * n);
    // The two resolutions and the two palette counts, none of them needed here. These 16 bytes
    // bring the header to the 40 it promised.
    for (int i = 0; i < 4; ++i)
        AppendLe32(out, 0);
    // A positive height means that the lowest row is stored first, so y runs downward to 0. At
    // four bytes a pixel each row already ends on a 32-bit boundary and needs no padding.
    for (int y = n - 1; y >= 0; --y) // bottom-up, B G R A
        for (int x = 0; x < n; ++x) {
            const size_t at = static_cast<size_t>(y) * n + x;
            // The picture holds red, green, blue; the icon wants blue first, so the three are
            // written in reverse.
            out.push_back(picture.rgb[at * 3 + 2]);
            out.push_back(picture.rgb[at * 3 + 1]);
            out.push_back(picture.rgb[at * 3]);
            // The colours go out as they are, not multiplied by alpha. That fits IconPicture,
            // which averages over drawn pixels only.
            out.push_back(alpha[at]);
        }
    // The mask follows the colours, also from the lowest row up. It serves programs that ignore
    // the alpha channel, and can only say shown or not shown.
    for (int y = n - 1; y >= 0; --y) {
        // Starting from zeros leaves the padding bits clear and makes every pixel shown until its
        // bit is set below.
        std::vector<uint8_t> row(maskRow, 0);
        // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1. The limit
        // of 128 falls at half a block: 32 drawn canvas pixels of 64 give alpha 128 and the pixel
        // shows, 31 give 124 and it does not.
        for (int x = 0; x < n; ++x)
            if (alpha[static_cast<size_t>(y) * n + x] < 128)
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); // 1: see-through
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

} // namespace

// Adds the help page and, for each of two sizes, an icon file and a plain picture. Storing through
// files[...] replaces an entry that already has the same name.
void MakeDocuments(MediaFiles& out) {
    // The length comes from sizeof, which counts the terminating zero, so one is taken off to keep
    // that byte out of the page. This works only while kHelpPage is an array; for a pointer sizeof
    // would give the pointer's size.
    out.files["help.htm"] = std::vector<uint8_t>(kHelpPage, kHelpPage + sizeof(kHelpPage) - 1);
    // Each size is drawn anew from the same fractions, not shrunk from the larger icon. The names
    // become file names below, so other code that asks for these files depends on them.
    for (const auto& [name, size] : {std::pair{"icon107", 32}, std::pair{"icon108", 16}}) {
        std::vector<uint8_t> alpha;
        const RgbImage picture = IconPicture(size, alpha);
        // The .ico carries the alpha channel and the mask, so the corners round the disc are
        // see-through.
        out.files[std::string(name) + ".ico"] = EncodeIcon(picture, alpha);
        // Only the colours go into this one, without alpha, so IconPicture's undrawn pixels are
        // handed over as black.
        out.AddPicture(std::string(name) + ".bmp", picture);
    }
}

// Draws the icon at the size asked for and encodes it with its alpha. The canvas behind it has 64
// times as many pixels as the result: a size of 256 takes one of 2048 x 2048, about 4.2 million.
// The one-byte size field of EncodeIcon plays no part here.
std::vector<uint8_t> IconPng(int size) {
    std::vector<uint8_t> alpha;
    const RgbImage picture = IconPicture(size, alpha);
    return EncodePng(picture, &alpha);
}

} // namespace media
