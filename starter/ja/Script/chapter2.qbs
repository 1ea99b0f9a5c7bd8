// 第 2 章「霧雨の通り」：ページ 200～299。町の地図（そこでセーブもできる
// 選択）のあと、タイトルへ戻る。
:chapter2
@400 = 2
LoadPic 2, "street"
CShow 1, 1
CShow 28, 0
Wait 1
RedrawWait
ISkipSet 0x20000 * @18, 1
IPageStart 200
{30 \Face(0, 0)\e灰色の雨の朝が来た。真理がパン屋のカウンターに絵を広げると、\n三つの赤い印が血のしずくのように浮かんで見えた。}
IPageEnd 30

// 地図：三つの場所。マウスの下で光り、クリック（または矢印と Return）で
// 選ぶ。ページ 201 でプレイヤーを待ち、右クリックでその上にゲーム中の
// メニューが開くので、ここでのセーブは地図に戻ってくる。待っている Menu
// はゲーム中のメニューに止められない（カーソル非表示ワードの 0x800000 が
// 止めるのはページの待ちで、Menu ではない）ので、メニューやスロットへの
// クリックを取ってしまう。そこで地図は Menu を 1 ティックに一度だけ問い
// 合わせ（フラグ 0x8000：何も選ばれていなければ -2）、カーソル非表示
// ワードの 3 バイト目が立っている間（ゲーム中のメニューかポップアップ
// メニューが開いている）は問い合わせない。
LoadPic 2, "map"
CShow 1, 1
Wait 1
RedrawWait
ISkipSet 0x20000 * @18, 1
IPageStart 201
{30 \Face(0, 0)\e}
// 光った見た目（当たりの絵も兼ねる）：場所ごとに金色の面。
SMake 100, 200, 240, 0
SFillR 100, 0, 0, 200, 240, 0xFFFFC040
CMake 101, 100, 0, 0, 200, 80, 180, 40, 0, 101
CMake 102, 100, 0, 80, 200, 80, 180, 250, 0, 101
CMake 103, 100, 0, 160, 200, 80, 500, 150, 0, 101
CAlpha 101, 120
CAlpha 102, 120
CAlpha 103, 120
// 地名は地図の上の専用の文字オブジェクトに一度だけ書く。同じ優先度の
// オブジェクトは番号の順に描かれ、大きいほうが上：104 は光る見た目
// 101～103 の上にあり、4 つとも優先度 101。地名の濃い灰色は色 3：色の番号
// はウィンドウのものでなくゲーム全体のものなので、ここで色 1 を変えると
// メッセージウィンドウの文字まで暗くなる。
SMake 104, 1600, 800, 0
CMake 104, 104, 0, 0, 1600, 800, 0, 0, 0, 101
CCKey 104, 0xFF00FF00
CExtDraw 104, 17
CShow 104, 1
TSet 104, 18, 0, 0, 0, 1, 0, 0
{104 \FontCol(3, 0xFF202020, 0xFF202020, 0xFF202020, 0xFF202020, 0xFF202020, 0xFF202020, 0xFF202020)\md 3 18 24 36 24 36;\e\w\v 244 68;パン屋\v 268 278;港\v 564 178;図書館}
// 地名が出たところでサムネイルを撮り直す（ここでのセーブに地名が写る
// ように）。ゲーム中のメニューが開いているときは撮らない（絵に入る）。
// それからページの文言。
Wait 1
RedrawWait
CurHideGet 2048
If @2048 & 0xFF0000, "map_words"
ScrSnap 16, 1001
:map_words
{30 \Face(0, 0)\eどこから調べましょう？　地図の場所を選んでください。\n右クリックでメニューが開きます（ここでセーブもできます）。}
MenuInit
SetMenu 0, 101, 1
SetMenu 1, 102, 1
SetMenu 2, 103, 1
MenuCSet 104
// @22 のとおりスキップとオートはここで止まる（スキップのキーは止めを消す）。
ISkipSet 0x200000 * @22, 1
ISelect 0, 0
// バックログの再生ではこのページに時間が流れず、ループが終わらない：
// 再生かどうかを IHistChk で問い、再生ならループを飛ばす。
IHistChk 2049
If @2049, "map_page_end"
:map_wait
CurHideGet 2048
If @2048 & 0xFF0000, "map_rest"
Menu 3, 401, 0x8003, 100
If @401 >= 0, "map_chosen"
:map_rest
Wait 1
Jump "map_wait"
:map_chosen
Wait 1
CErase 101
CErase 102
CErase 103
CErase 104
SErase 100
SErase 104
:map_page_end
IPageEnd 30, 0
LoadPic 2, "street"
CShow 1, 1
If @401 == 1, "harbour"
If @401 == 2, "library"
ISkipSet 0x20000 * @18, 1
IPageStart 202
CShow 28, 1
{30 \Face(1, 0)\e\Face(1, 0)「パン屋さんが真夜中に、灰色のコートの男を\n見たそうです。ランタンを持って、傘もなしに。\nこの雨の中で、妙ですよね」}
IPageEnd 30
Jump "ending"
:harbour
ISkipSet 0x20000 * @18, 1
IPageStart 203
CShow 28, 1
{30 \Face(1, 0)\e\Face(1, 0)「ゆうべ、明かりをつけない船が入ってきたそうです。\n\R("港長", "みなとちょう")は書きとめて、それから線で消したとか」}
IPageEnd 30
Jump "ending"
:library
ISkipSet 0x20000 * @18, 1
IPageStart 204
CShow 28, 1
{30 \Face(1, 0)\e\Face(1, 0)「きのう誰かが古い町の図面を借りていって、\n署名の代わりにランタンの絵を描いたそうです」}
IPageEnd 30
:ending
ISkipSet 0x20000 * @18, 1
IPageStart 210
{30 \Face(2, 0)\e\Face(2, 0)「よくやった、\$ 300;。あの手紙の主は、\n我々について来てほしいらしい。明日、行くぞ」}
IPageEnd 30
ISkipSet 0x20000 * @18, 1
IPageStart 211
CShow 28, 0
{30 \Face(0, 0)\eつづく。\n（このゲームをコピーして名前を変え、続きを書いてください。\n書き方は docs/scripting-ja.md にあります）}
IPageEnd 30
ExtJump "_system.qbs", "title"
