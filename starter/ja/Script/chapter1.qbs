// 第 1 章「一通の手紙」：ページ 100～199。地の文とせりふを一つのメッセージ
// ウィンドウで。プレイヤーの名前を入力欄で入れてもらう。
//
// ページの書き方：
//   ISkipSet 0x20000 * @18, 1     未読で止まる印をもう一度（スキップの
//                                 キーはスキップを始めるときに消す）
//   IPageStart n                  n はこの章の範囲から
//   CShow 28, 1 または 0          話す人の顔を出す、地の文では隠す
//   {30 \Face(c, n)\e\Face(c, n)...}
//                                 \e の前の \Face(：人物 c の顔 n と名札。
//                                 地の文は {30 \Face(0, 0)\e...} で顔も名札
//                                 もなし。\e の後にもう一度書くのはバック
//                                 ログのため（再生の \e は名札も消す）
//   \R("漢字", "かんじ")          ルビ：読みを字の上に
//   \Voice(0, c, n, 100)          人物 c の声 n（Sound/cc_nnnnn）を鳴らす
//   IPageEnd 30
// 行は折り返さない：顔のあるとき 1 行は全角 26 文字、ないとき 30 文字。
// 下の \n はどれも、端を越える前に手で行を切っている。
:chapter1
@400 = 1
LoadPic 2, "office"
CShow 1, 1
CShow 28, 0
Wait 1
RedrawWait
ISkipSet 0x20000 * @18, 1
IPageStart 100
{30 \Face(0, 0)\e昼から\R("霧雨", "きりさめ")が降り続いていた。パン屋の二階の事務所には\n早々と灯りがともり、ストーブの上のやかんはとうに冷めている。}
IPageEnd 30
ISkipSet 0x20000 * @18, 1
IPageStart 101
CShow 28, 1
{30 \Face(1, 0)\e\Face(1, 0)\Voice(0, 1, 1, 100)「新しい\R("相棒", "あいぼう")の方ですね。真理です。\n帳簿と鍵と、警部のご機嫌を預かっています。\nお名前は……？」}
IPageEnd 30

// 名前：入力欄 0（ウィンドウの上のオブジェクト 670）に入れてもらう。欄は
// 空で開くので、打った文字がそのまま名前になる。Return で終わり、何も
// 打たずに Return なら「ユウ」。名前は文字列として @300 に入り、メッセージ
// では \$ 300; で出す（すぐ後に空白を置くときは \ をつける）。欄は
// 12 バイト（全角 6 文字）までなので、名前を出す行はその分をあけておく。
Call "name_entry"
// ここからはゲーム中のメニュー：右クリックで開く。
CMake 690, 11, 0, 0, 1, 1, 0, 0, 0, 0
CExtAnime 690, "_system", "ingame_watch"

ISkipSet 0x20000 * @18, 1
IPageStart 102
CShow 28, 1
{30 \Face(1, 1)\e\Face(1, 1)「\$ 300;さん？　いい名前ですね。\nようこそ、\$ 300;さん。\n警部がすぐにお会いしたいそうです」}
IPageEnd 30
ISkipSet 0x20000 * @18, 1
IPageStart 103
CShow 28, 0
{30 \Face(0, 0)\e堀警部は手紙を手に、窓辺に立っていた。\n\$ 300;が入ってきても、振り向こうとしない。}
IPageEnd 30
ISkipSet 0x20000 * @18, 1
IPageStart 104
CShow 28, 1
{30 \Face(2, 0)\e\Face(2, 0)「夜の便で届いた。切手も差出人もない。\n入っていたのは通りの絵が一枚、\n赤いインクで三か所に印がある」}
IPageEnd 30
ISkipSet 0x20000 * @18, 1
IPageStart 105
{30 \Face(2, 1)\e\Face(2, 1)「地図を持っていけ、\$ 300;。\n夜明けとともに始めるぞ」}
IPageEnd 30
ExtJump "chapter2.qbs", "chapter2"

:name_entry
CShow 28, 0
{30 \Face(0, 0)\e名前を入れて Return（そのままならユウ）。}
SMake 670, 480, 48, 0
CMake 670, 670, 0, 0, 480, 48, 160, 520, 0, 36
CCKey 670, 0xFF00FF00
CShow 670, 1
SMake 671, 2, 24, 0
SFillR 671, 0, 0, 2, 24, 0xFFFFFFFF
CMake 671, 671, 0, 0, 2, 24, 160, 520, 0, 37
CShow 671, 1
IMMCtrl -1, 128, 0, 670, 12, 12, 18, 0, 0, 24, 24, 0, 0, 0, 0, 0
IMMCtrl -1, 129, 0, 7, 1, -1, -1, 0, -1
IMMCtrl -1, 129, 0, 3, 2, -1, -1, 0, -1
IMMCtrl -1, 129, 0, 0, 2, -1, -1, 0, -1
IMMCtrl -1, 129, 0, 1, 1, 0, 7, 2, -1
IMMCtrl -1, 129, 0, 2, 1, 0, 7, 2, -1
IMMCtrl -1, 129, 0, 4, 2, -1, -1, 0, -1
IMMCtrl -1, 17, 1
IMMCtrl -1, 49, 1
IMMCtrl -1, 145, 0
:name_typing
IMMCtrl 750, 146, 0x10, 751, 752
CPos 671, 160 + @751, 520 + @752
If @750, "name_typed"
Wait 1
Jump "name_typing"
:name_typed
IMMCtrl -1, 147
IMMCtrl -1, 148, 300, 0
// 空のままの名前は、用意した名前になる。
If @300 == 0, "name_default"
Jump "name_done"
:name_default
RegSetStr 300, 5, "ユウ"
:name_done
CErase 670
CErase 671
SErase 670
SErase 671
{30 \e}
RedrawAll
Wait 1
Return
