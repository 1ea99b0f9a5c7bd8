// シェルの日本語の文言：キャプション、登場人物、各画面の文字（画面の左上
// からのピクセルで置く。半角 1 文字は 12 ピクセル、全角は 24 ピクセル）。
:words_start
RegSetStr 200, 16, "霧雨の手紙"
// 登場人物：1 真理、2 堀警部。名札つき（0x80）、声のフラグは 351 と 352。
// 真理の声は Sound/01_NNNNN（\Voice(0, 1, NNNNN, 100)）。
VoiceChrSet 1, 351, 0x80, -1, -1, -1, -1, "真理", "まり", "", "", "", "", "", ""
VoiceChrSet 2, 352, 0x80, -1, -1, -1, -1, "堀警部", "ほりけいぶ", "", "", "", "", "", ""
Return
:words_fonts
// 書体は IPA ゴシック（スロット 0）。半角の英数字は 12 ピクセルで 1 マスに収まる。
FontCtrl 0, 273, 0, 1
FontCtrl 0, 274, 0, "IPAGothic"
FontCtrl 0, 289, 0, 24, 12, 400
FontCtrl 0, 289, 1, 20, 10, 700
FontCtrl 0, 289, 2, 12, 6, 400
Return
:words_title
// title_items の表の項目ごとに一行、その順に。
{604 \w\v 60 10;はじめから}
{604 \w\v 60 66;つづきから}
{604 \w\v 96 122;設定}
{604 \w\v 96 178;終了}
Return
:words_no_save
{604 \w\v 12 234;セーブがありません}
Return
:words_menu
// ingame_items の表の項目ごとに一行、その順に。項目 n（0 から）は
// y = 16 + 50 × n。
{625 \w\v 64 16;セーブ}
{625 \w\v 64 66;ロード}
{625 \w\v 76 116;設定}
{625 \w\v 40 166;バックログ}
{625 \w\v 76 216;戻る}
Return
:words_slots
If @730 == 1, "words_slots_load"
{641 \w\v 20 12;どのスロットにセーブしますか？\v 550 12;右クリック：戻る}
Return
:words_slots_load
{641 \w\v 20 12;どのスロットをロードしますか？\v 550 12;右クリック：戻る}
Return
// スロット @731 の 3 行（各 31 バイトまで）を @2000、@2016、@2032 へ：
// セーブのないスロット、または（@741 = 1）編集のあとで読めなくなった
// スロット（ファイルはあるが IFileChk が断るもの。ガイドの「Saves while
// a game is being written」）。
:words_slot_free
RegPrintf 2000, 8, "スロット %d", @731
If @741, "words_slot_refused"
RegSetStr 2016, 8, "－ 空き －"
RegSetStr 2032, 8, ""
Return
:words_slot_refused
RegSetStr 2016, 8, "古い版のセーブ"
RegSetStr 2032, 8, "読み込めません"
Return
// セーブのあるスロットの 1 行目と、2 行目に章（@739）の名前。
:words_slot_used
RegPrintf 2000, 8, "%d：第%d章", @731, @739
Jump "chapter_title"
// 章の名前を @739 の番号から @2016 以降へ（31 バイトまで）。章ごとに 1 行。
:chapter_title
RegSetStr 2016, 8, ""
If @739 == 1, "chapter_title_1"
If @739 == 2, "chapter_title_2"
Return
:chapter_title_1
RegSetStr 2016, 8, "一通の手紙"
Return
:chapter_title_2
RegSetStr 2016, 8, "霧雨の通り"
Return
:words_settings
{656 \w\v 24 38;文字の速さ\v 24 88;オートの待ち\v 24 138;音楽\v 24 188;効果音\v 24 238;音声\v 24 288;フルスクリーン\v 24 338;戻る}
Return
