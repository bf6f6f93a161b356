#!/usr/bin/php
<?php
// HTML to Markdown for VORN's entry list.
//
//   php HTM2Markdown.php PATH
//
// Prints the Markdown of the HTML in PATH (UTF-8). Headings are written with
// "#" marks, so an entry's title line reads as the editor expects; markup
// without a Markdown form stays as HTML.
require_once '/usr/share/php/League/HTMLToMarkdown/autoload.php';

use League\HTMLToMarkdown\HtmlConverter;

if ($argc < 2) {
    fwrite(STDERR, "usage: HTM2Markdown.php PATH\n");
    exit(2);
}
$html = @file_get_contents($argv[1]);
if ($html === false) {
    fwrite(STDERR, "HTM2Markdown.php: cannot read \"" . $argv[1] . "\"\n");
    exit(1);
}
if (trim($html) === '') {
    exit(0);
}
$converter = new HtmlConverter([
    'header_style' => 'atx',
    'strip_tags' => false,
    'hard_break' => false,
]);
echo $converter->convert($html);
