#!/usr/bin/perl
# docs_check.pl ROOT TOOL: the documentation's links and the reference's
# completeness. Every link between the project's Markdown documents leads
# somewhere: to a file that exists and, after "#", to one of its headings (as
# a code host makes anchors of them). Every option that `TOOL --help` lists
# is described in the reference. Prints each fault and fails if there is one.
use strict;
use warnings;
use File::Basename qw(dirname);

my ($root, $tool) = @ARGV;
die "usage: docs_check.pl ROOT TOOL\n" unless defined $tool;
# Named from the root, as links between them name each other.
my @documents = ('README.md', 'CONTRIBUTING.md', 'CHANGELOG.md', map { s{^\Q$root\E/}{}r } glob("$root/doc/*.md"));
my $faults = 0;

sub read_file {
    my ($path) = @_;
    open(my $in, '<:encoding(UTF-8)', $path) or return undef;
    local $/;
    return <$in>;
}

# The document without its fenced code blocks, whose lines are no headings
# and hold no links.
sub prose {
    my ($text) = @_;
    my $fenced = 0;
    return join("\n", grep { my $fence = /^```/; $fenced = !$fenced if $fence; !$fence && !$fenced } split(/\n/, $text));
}

# The anchors of a document's headings, as a code host makes them: lower
# case, punctuation dropped but for hyphens and underscores, spaces as
# hyphens.
sub anchors {
    my ($text) = @_;
    my %anchors;
    for my $line (split(/\n/, prose($text))) {
        next unless $line =~ /^#+\s+(.*?)\s*$/;
        my $anchor = lc $1;
        $anchor =~ s/[^\w\- ]//g;
        $anchor =~ s/ /-/g;
        $anchors{$anchor} = 1;
    }
    return \%anchors;
}

for my $document (@documents) {
    my $text = read_file("$root/$document");
    if (!defined $text) {
        print "$document: cannot be read\n";
        $faults++;
        next;
    }
    my $body = prose($text);
    while ($body =~ /\[([^\]]+)\]\(([^)\s]+)\)/g) {
        my $target = $2;
        next if $target =~ /^[a-z]+:/;
        my ($file, $anchor) = split(/#/, $target, 2);
        my $path = $file eq '' ? "$root/$document" : "$root/" . dirname($document) . "/$file";
        if (!-e $path) {
            print "$document: a link to $target: no such file\n";
            $faults++;
            next;
        }
        next unless defined $anchor;
        my $linked = read_file($path);
        if (!defined $linked || !anchors($linked)->{$anchor}) {
            print "$document: a link to $target: no such heading\n";
            $faults++;
        }
    }
}

# Every option of the help in the reference, as it writes options: `-o`,
# `--output`.
my $reference = read_file("$root/doc/reference.md");
my $help = `"$tool" --help`;
die "docs_check.pl: $tool --help failed\n" if $? != 0;
my %options;
for my $line (split(/\n/, $help)) {
    $options{$1} = 1 while $line =~ /(?:^|[\s,])(--?[a-zA-Z][\w-]*)/g;
}
for my $option (sort keys %options) {
    next if $reference =~ /`\Q$option\E[ `=,]/;
    print "doc/reference.md: describes no option $option, which --help lists\n";
    $faults++;
}
# The reference's table of the functions whose literal texts a script shows
# is the code's, row for row: "| `Name` | 3, 5 |" for `{"Name", {3, 5}},`.
my $functions = read_file("$root/src/script/display_functions.h");
my @inCodePairs;
while ($functions =~ /\{"(\w+)", \{([\d, ]+)\}\},/g) { push @inCodePairs, "$1 $2"; }
my @inReference;
while ($reference =~ /^\| `(\w+)` \| ([\d, ]+) \|$/mg) { push @inReference, "$1 $2"; }
if (!@inCodePairs || join("\n", @inCodePairs) ne join("\n", @inReference)) {
    print "doc/reference.md: its table of display functions is not the one of src/script/display_functions.h\n";
    $faults++;
}
exit($faults == 0 ? 0 : 1);
